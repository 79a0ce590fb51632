#!/usr/bin/env bash
# The window as a window manager (openbox, under Xvfb) sees it: View > TopMost puts it in the
# keep-above state and out again, View > Minimum takes the caption away (no frame) at 220 x 50,
# and Alt+N brings the captioned 320 x 360 window back at the same corner.
#   window_wm_e2e.sh ORVANE
set -u
source "$(dirname "$0")/check.sh"
orvane=$(realpath "$1")
work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((200 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# No audio here: the window starts with "No device or Not plug-in.".
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime PULSE_SERVER=unix:$work/none
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ORVANE_PANEL_LOG=$work/panel.log QT_QPA_PLATFORM=xcb "$orvane" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_window
check "window managed" test -n "$window"
sleep 1

# Changing the caption or top-most flags makes Qt create a new X window: find it again.
find_window() {
    window=$(xdotool search --onlyvisible --name '^Orvane3\.0\.3$' 2>/dev/null | tail -n 1)
}
keys() {
    find_window
    xdotool windowactivate --sync "$window" 2>/dev/null
    for key in "$@"; do
        xdotool key "$key"  # to the focused window, as typed
        sleep 0.4
    done
}
above() { find_window; xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
extents() { find_window; xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }
size() { find_window; xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }

not() { ! "$@"; }
check "not above at first" not above
check "caption at first" test "$(extents)" != "0 0 0 0"
keys alt+v t
check "TopMost: keep-above" above
keys alt+v t
check "TopMost again: normal band" not above

keys alt+v m
sleep 0.5
check "Minimum: no frame" test "$(extents)" = "0 0 0 0"
check "Minimum: 220 x 50" test "$(size)" = 220x50
keys alt+n
sleep 0.5
read -r l r t b <<<"$(extents)"
check "Alt+N: frame again" test "$((l + r + t + b))" -gt 0
IFS=x read -r w h <<<"$(size)"
check "Alt+N: window with its frame is 320 x 360" test "$((w + l + r))x$((h + t + b))" = 320x360
check "program alive" kill -0 "$app_pid"
check_summary
