#!/usr/bin/env bash
# Live check of the window under Xvfb with a private PulseAudio server: for each sampling rate
# and frame rate, presses Decode several times (Stop between) and reports, per press, the time
# from the key press to the first decoded time on the panel and every rate label shown.
#   scripts/window-live-check.sh [PRESSES] [RATES] [FPS...]
# e.g. scripts/window-live-check.sh 5 "48000 96000" 23.976 24 25 29.97df 30
# Needs a build in build/ (scripts/build.sh -DORVANE_BUILD_TESTS=ON).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
presses=${1:-5}
rates=${2:-"48000 96000"}
shift 2 2>/dev/null
fpss=("${@:-25}")
[ ${#fpss[@]} -gt 0 ] || fpss=(25)
source "$root/tests/check.sh"
source "$root/tests/private_pulse.sh"
work=$(mktemp -d)
display=:$((300 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
# (xdotool's "XGetInputFocus" notes without a window manager are dropped below.)
xvfb_pid=$!
export DISPLAY=$display
trap 'kill $xvfb_pid 2>/dev/null; pulse_stop; rm -rf "$work"' EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
now_ms() { date +%s%3N; }

for rate in $rates; do
    pulse_start "$rate" >/dev/null || exit 1
    for fps in "${fpss[@]}"; do
        df=""
        f=$fps
        [ "${fps%df}" != "$fps" ] && { df=df; f=${fps%df}; }
        "$root/build/tests/make-ltc-wav" "$work/ltc.wav" "$rate" "$f" 600 $df
        export XDG_CONFIG_HOME=$work/config-$rate-$fps XDG_RUNTIME_DIR=$work/runtime
        mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
        chmod 700 "$XDG_RUNTIME_DIR"
        printf '[Config]\nsampling=%s\n' "$rate" \
            >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/orvane.ini"
        paplay --device=ltcsink "$work/ltc.wav" &
        player=$!
        log=$work/panel-$rate-$fps.log
        : >"$log"
        # Each panel line with the time it was written.
        ORVANE_PANEL_LOG=/dev/stdout QT_QPA_PLATFORM=xcb "$root/build/app/orvane" 2>/dev/null |
            while IFS= read -r line; do echo "$(now_ms) $line"; done >"$log" &
        wait_for_window
        sleep 3
        for press in $(seq "$presses"); do
            mark=$(wc -l <"$log")
            t0=$(now_ms)
            xdotool windowfocus "$window" 2>/dev/null
            xdotool key --window "$window" Return 2>/dev/null
            sleep 6
            # The first time pushed after the press that differs from the one shown before it.
            before=$(head -n "$mark" "$log" | awk -F'\t' 'NF == 4 { t = $1 } END { sub(/^[0-9]+ /, "", t); print t }')
            first=$(tail -n +"$((mark + 1))" "$log" | awk -F'\t' -v before="$before" '
                NF == 4 { split($1, a, " "); if (a[2] ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9][:;][0-9][0-9]$/ && a[2] != before) { print a[1]; exit } }')
            labels=$(tail -n +"$((mark + 1))" "$log" | awk -F'\t' 'NF == 4 && $4 != "-" { print $4 }' | sort -u | tr '\n' ',')
            echo "$rate Hz $fps press $press: first time after $((first - t0)) ms; rate labels: ${labels%,}"
            xdotool key --window "$window" alt+s 2>/dev/null
            sleep 1
        done
        # SIGTERM ends the window as File > Exit does.
        pkill -TERM -f "^$root/build/app/orvane\$"
        for _ in $(seq 50); do
            xdotool search --class Orvane >/dev/null 2>&1 || break
            sleep 0.1
        done
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
    done
    pulse_stop
done
