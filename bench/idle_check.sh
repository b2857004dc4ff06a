#!/usr/bin/env bash
# Idle check: the game in a real window (under Xvfb), signed in on the play screen, then
# nothing happening for IDLE seconds. Two runs of the same input script that quit at
# t = 12 s and at t = 12 + IDLE s: the difference is what the idle time cost, in CPU
# seconds, frames run and frames presented (from the game's closing log line).
#
#   bench/idle_check.sh [BIN] [BASELINE_BIN] [RUNS] [IDLE]
#
# BASELINE_BIN, when given, is measured the same way in the same runs (alternating), so
# the two are compared on the same loaded machine (PB_BASELINE_ASSETS: its assets folder,
# when it differs). Needs Xvfb; run from the source tree.
set -euo pipefail

bin=${1:-build/release/apps/prayer-beads}
base=${2:-}
runs=${3:-3}
idle=${4:-30}
assets=${PB_ASSETS:-assets}
base_assets=${PB_BASELINE_ASSETS:-$assets}  # the baseline build's own assets, when they differ

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
sleep 1

script() {  # quit time
    cat <<EOF
2.5 press AgreeBtn
3.2 press Login/LoginBtn
3.8 press SignInSheet/Name
4.0 text idlecheck
4.3 press SignInSheet/SignInBtn
5.2 press RealNameSheet/AdultBtn
5.6 press Confirm/ConfirmBtn
6.5 press UIGuidePanel/CloseBtn
6.8 press PlayGameBtn
8.0 key Space
$1 quit
EOF
}

# Prints "cpu_seconds frames presents" of one run quitting at $2.
one() {
    local program=$1 quit=$2 dir folder=$assets
    [[ $program == "$base" ]] && folder=$base_assets
    dir=$(mktemp -d -p "$work")
    script "$quit" > "$dir/s.txt"
    DISPLAY=$display SDL_AUDIODRIVER=dummy /usr/bin/time -f "%U %S" -o "$dir/time" \
        "$program" --data-dir "$dir/data" --assets "$folder" --input "$dir/s.txt" > "$dir/log" 2>&1 || true
    local cpu frames presents
    cpu=$(awk '{print $1 + $2}' "$dir/time")
    frames=$(sed -n 's/.*frames run: \([0-9]*\).*/\1/p' "$dir/log" | tail -1)
    presents=$(sed -n 's/.*presented: \([0-9]*\).*/\1/p' "$dir/log" | tail -1)
    echo "$cpu ${frames:-?} ${presents:-?}"
}

measure() {  # program label
    read -r c1 f1 p1 <<< "$(one "$1" 12)"
    read -r c2 f2 p2 <<< "$(one "$1" $((12 + idle)))"
    local df=? dp=?
    [[ $f1 != ? && $f2 != ? ]] && df=$((f2 - f1)) && dp=$((p2 - p1))
    awk -v c1="$c1" -v c2="$c2" -v idle="$idle" -v df="$df" -v dp="$dp" -v label="$2" 'BEGIN {
        printf "%-9s idle %ss: cpu %.2f s (%.1f %% of a core), frames %s, presents %s\n",
               label, idle, c2 - c1, 100 * (c2 - c1) / idle, df, dp }'
}

for ((i = 1; i <= runs; ++i)); do
    measure "$bin" "subject"
    if [[ -n $base ]]; then measure "$base" "baseline"; fi
done
