#!/usr/bin/env bash
# Start-up of the whole process to its first drawn login frame, against a bare SDL
# program (tools/baresdl.cpp) that opens the same kind of target and presents one frame,
# both measured in the same run, alternating, RUNS times each:
#   offscreen  prayer-beads --headless --size WxH (software renderer), pb_baresdl --offscreen
#   window     prayer-beads --size WxH under Xvfb,                     pb_baresdl
# The game quits through an input script in the frame that first draws the login panel
# (its second frame). Prints min / median / max wall milliseconds and the ratios of the
# medians (and of the minimums, the least disturbed runs on a shared machine). The wall
# time is the whole process, exit included. Beside it, from the same runs, the time from
# the script's own clock just before the start to the first present (each program logs
# the wall clock of its presents to PB_PRESENT_LOG): for the game also to its first frame
# that draws anything (the login; its very first present shows an empty frame). Then the
# memory of a signed-in offscreen game after 1,000 counted beads: the peak of the run and
# what it still holds at the end, beside the bare program's peak at the same size.
#
#   bench/startup_check.sh [BUILD_DIR] [RUNS] [WxH] [BASELINE_BUILD_DIR]
#
# With BASELINE_BUILD_DIR its prayer-beads is measured the same way in the same runs
# (with PB_BASELINE_ASSETS as its assets folder when set).
set -euo pipefail

build=${1:-build/release}
runs=${2:-9}
size=${3:-1080x1920}
baseline=${4:-}
assets=${PB_ASSETS:-assets}
base_assets=${PB_BASELINE_ASSETS:-$assets}  # the baseline build's own assets, when they differ
game=$build/apps/prayer-beads
bare=$build/tools/pb_baresdl

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x2048x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
sleep 1

# The screenshot line is never reached; it only makes the headless run draw (offscreen).
printf '0.02 quit\n99 screenshot %s/never.png\n' "$work" > "$work/script.txt"

declare -A samples
add() { samples[$1]+="$2 "; }

run() {  # name command... : adds the whole run's wall microseconds to name, and from the
    # presents it logged the time to the first one to name_present, to the first that drew
    # anything to name_drawn (a build that logs none adds neither)
    local name=$1 t0 t1 log=$work/presents.txt
    shift
    rm -f "$log"
    t0=$(date +%s%N)
    PB_PRESENT_LOG=$log "$@" > /dev/null 2>&1 || true
    t1=$(date +%s%N)
    add "$name" $(((t1 - t0) / 1000))
    [[ -s $log ]] || return 0
    add "${name}_present" $((($(awk 'NR == 1 { print $1 }' "$log") - t0) / 1000))
    local drawn
    drawn=$(awk '$2 > 0 { print $1; exit }' "$log")
    [[ -z $drawn ]] || add "${name}_drawn" $(((drawn - t0) / 1000))
}

for ((i = 1; i <= runs; ++i)); do
    data=$(mktemp -d -p "$work")
    run game_offscreen env SDL_AUDIODRIVER=dummy "$game" --headless --size "$size" --data-dir "$data" \
        --assets "$assets" --input "$work/script.txt"
    run bare_offscreen "$bare" --offscreen --size "$size"
    data=$(mktemp -d -p "$work")
    run game_window env DISPLAY="$display" SDL_AUDIODRIVER=dummy "$game" --size "$size" --data-dir "$data" \
        --assets "$assets" --input "$work/script.txt"
    run bare_window env DISPLAY="$display" "$bare" --size "$size"
    if [[ -n $baseline ]]; then
        data=$(mktemp -d -p "$work")
        run baseline_offscreen env SDL_AUDIODRIVER=dummy "$baseline/apps/prayer-beads" --headless --size "$size" \
            --data-dir "$data" --assets "$base_assets" --input "$work/script.txt"
        data=$(mktemp -d -p "$work")
        run baseline_window env DISPLAY="$display" SDL_AUDIODRIVER=dummy "$baseline/apps/prayer-beads" \
            --size "$size" --data-dir "$data" --assets "$base_assets" --input "$work/script.txt"
    fi
done

stats() {  # name -> "min median max" in ms (nothing without samples)
    [[ -n ${samples[$1]:-} ]] || return 0
    tr ' ' '\n' <<< "${samples[$1]}" | grep -v '^$' | sort -n |
        awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f", v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}

line() {  # label name bare_name : one row, with its ratios to the bare program's row
    local gmin gmed gmax bmin bmed bmax
    read -r gmin gmed gmax <<< "$(stats "$2")"
    read -r bmin bmed bmax <<< "$(stats "$3")"
    if [[ -z $gmin || -z $bmin ]]; then
        printf '%-28s (not logged by this build)\n' "$1"
        return
    fi
    awk -v k="$1" -v a="$gmin" -v b="$gmed" -v c="$gmax" -v x="$bmin" -v y="$bmed" -v z="$bmax" 'BEGIN {
        printf "%-28s %6.1f / %6.1f / %6.1f   bare %6.1f / %6.1f / %6.1f   ratio median %.2f, min %.2f\n",
               k, a, b, c, x, y, z, b / y, a / x }'
}

echo "start-up to the first drawn login frame, $size, $runs runs (ms: min / median / max)"
for kind in offscreen window; do
    echo "$kind"
    line "  game, whole process" "game_$kind" "bare_$kind"
    line "  game, to first present" "game_${kind}_present" "bare_${kind}_present"
    line "  game, to first drawn frame" "game_${kind}_drawn" "bare_${kind}_present"
    if [[ -n $baseline ]]; then
        line "  baseline, whole process" "baseline_$kind" "bare_$kind"
        line "  baseline, to first present" "baseline_${kind}_present" "bare_${kind}_present"
        line "  baseline, to first drawn" "baseline_${kind}_drawn" "bare_${kind}_present"
    fi
done

# Memory: 1,000 beads counted with the Space key on the play screen, offscreen.
{
    printf '2.5 press AgreeBtn\n3.2 press Login/LoginBtn\n3.8 press SignInSheet/Name\n4.0 text memcheck\n'
    printf '4.3 press SignInSheet/SignInBtn\n5.2 press RealNameSheet/AdultBtn\n5.6 press Confirm/ConfirmBtn\n'
    printf '6.5 press UIGuidePanel/CloseBtn\n6.8 press PlayGameBtn\n'
    awk 'BEGIN { for (i = 0; i < 1000; ++i) printf "%.2f key Space\n", 8 + i * 0.1; printf "%.2f quit\n", 110 }'
    printf '999 screenshot %s/never.png\n' "$work"
} > "$work/taps.txt"
# The peak of the whole run (sign-in included), and what the game still holds once the
# beads are counted (its closing log line says; a build that does not say prints none).
peak() { /usr/bin/time -f %M -o "$work/rss" "$@" > "$work/out" 2>&1 || true; cat "$work/rss"; }
held() { sed -n 's/.*resident: \([0-9]*\) KiB.*/\1/p' "$work/out" | tail -1; }
report() {  # label peak_kib held_kib
    local line="$1: peak $(($2 / 1024)) MB, $(((${2} - bare_kib) / 1024)) MB above bare"
    [[ -z $3 ]] || line+="; held after the beads $(($3 / 1024)) MB, $(((${3} - bare_kib) / 1024)) MB above bare"
    echo "$line"
}
bare_kib=$(peak "$bare" --offscreen --size "$size")
data=$(mktemp -d -p "$work")
game_kib=$(peak env SDL_AUDIODRIVER=dummy "$game" --headless --size "$size" --data-dir "$data" --assets "$assets" \
    --input "$work/taps.txt")
game_held=$(held)
echo "memory after 1,000 beads, offscreen $size (bare program: $((bare_kib / 1024)) MB at its peak)"
report "  game" "$game_kib" "$game_held"
if [[ -n $baseline ]]; then
    data=$(mktemp -d -p "$work")
    base_kib=$(peak env SDL_AUDIODRIVER=dummy "$baseline/apps/prayer-beads" --headless --size "$size" --data-dir "$data" \
        --assets "$base_assets" --input "$work/taps.txt")
    report "  baseline" "$base_kib" "$(held)"
fi
