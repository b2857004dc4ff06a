#!/usr/bin/env bash
# Start-up of the whole process to its first drawn login frame, against a bare SDL
# program (tools/baresdl.cpp) that opens the same kind of target and presents one frame,
# both measured in the same run, alternating, RUNS times each:
#   offscreen  prayer-beads --headless --size WxH (software renderer), pb_baresdl --offscreen
#   window     prayer-beads --size WxH under Xvfb,                     pb_baresdl
# The game quits through an input script in the frame that first draws the login panel
# (its second frame). Prints min / median / max wall milliseconds and the ratios of the
# medians (and of the minimums, the least disturbed runs on a shared machine). The wall
# time is the whole process, exit included (an exit waits for a raster still running on
# the worker). Then the peak resident memory of a signed-in offscreen game after 1,000
# counted beads, beside the bare program's at the same size.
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

ms() {  # command... : wall milliseconds
    local t0 t1
    t0=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}

declare -A samples
add() { samples[$1]+="$2 "; }

for ((i = 1; i <= runs; ++i)); do
    data=$(mktemp -d -p "$work")
    add game_offscreen "$(ms env SDL_AUDIODRIVER=dummy "$game" --headless --size "$size" --data-dir "$data" \
        --assets "$assets" --input "$work/script.txt")"
    add bare_offscreen "$(ms "$bare" --offscreen --size "$size")"
    data=$(mktemp -d -p "$work")
    add game_window "$(ms env DISPLAY="$display" SDL_AUDIODRIVER=dummy "$game" --size "$size" --data-dir "$data" \
        --assets "$assets" --input "$work/script.txt")"
    add bare_window "$(ms env DISPLAY="$display" "$bare" --size "$size")"
    if [[ -n $baseline ]]; then
        data=$(mktemp -d -p "$work")
        add baseline_offscreen "$(ms env SDL_AUDIODRIVER=dummy "$baseline/apps/prayer-beads" --headless --size "$size" \
            --data-dir "$data" --assets "$base_assets" --input "$work/script.txt")"
        data=$(mktemp -d -p "$work")
        add baseline_window "$(ms env DISPLAY="$display" SDL_AUDIODRIVER=dummy "$baseline/apps/prayer-beads" \
            --size "$size" --data-dir "$data" --assets "$base_assets" --input "$work/script.txt")"
    fi
done

stats() {  # name -> "min median max" in ms
    tr ' ' '\n' <<< "${samples[$1]}" | grep -v '^$' | sort -n |
        awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f", v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}

echo "start-up to the first drawn login frame, $size, $runs runs (ms: min / median / max)"
for kind in offscreen window; do
    read -r gmin gmed gmax <<< "$(stats "game_$kind")"
    read -r bmin bmed bmax <<< "$(stats "bare_$kind")"
    awk -v k="$kind" -v a="$gmin" -v b="$gmed" -v c="$gmax" -v x="$bmin" -v y="$bmed" -v z="$bmax" 'BEGIN {
        printf "%-9s game %6.1f / %6.1f / %6.1f   bare %6.1f / %6.1f / %6.1f   ratio median %.2f, min %.2f\n",
               k, a, b, c, x, y, z, b / y, a / x }'
    if [[ -n $baseline ]]; then
        read -r smin smed smax <<< "$(stats "baseline_$kind")"
        awk -v k="$kind" -v a="$smin" -v b="$smed" -v c="$smax" -v y="$bmed" -v x="$bmin" 'BEGIN {
            printf "%-9s base %6.1f / %6.1f / %6.1f   ratio to bare: median %.2f, min %.2f\n", k, a, b, c, b / y, a / x }'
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
peak() { /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1 || true; cat "$work/rss"; }
data=$(mktemp -d -p "$work")
game_kib=$(peak env SDL_AUDIODRIVER=dummy "$game" --headless --size "$size" --data-dir "$data" --assets "$assets" \
    --input "$work/taps.txt")
bare_kib=$(peak "$bare" --offscreen --size "$size")
echo "peak memory after 1,000 beads, offscreen $size: game $((game_kib / 1024)) MB, bare $((bare_kib / 1024)) MB," \
    "difference $(((game_kib - bare_kib) / 1024)) MB"
if [[ -n $baseline ]]; then
    data=$(mktemp -d -p "$work")
    base_kib=$(peak env SDL_AUDIODRIVER=dummy "$baseline/apps/prayer-beads" --headless --size "$size" --data-dir "$data" \
        --assets "$base_assets" --input "$work/taps.txt")
    echo "peak memory after 1,000 beads, baseline: $((base_kib / 1024)) MB, difference to bare $(((base_kib - bare_kib) / 1024)) MB"
fi
