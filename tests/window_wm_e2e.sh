#!/usr/bin/env bash
# The window as a window manager (openbox, under Xvfb) sees it: the whole window is 320 x 360 at
# the first start, View > TopMost puts it in the keep-above state and out again without taking
# the keyboard away, View > Minimum takes the caption away (no frame) at 220 x 50 where the
# window's corner was, wholly on screen, Enter decodes there, and Alt+N brings the captioned
# 320 x 360 window back at the same corner, its caption on screen.
#   window_wm_e2e.sh ORVANE
set -u
source "$(dirname "$0")/check.sh"
orvane=$(realpath "$1")
work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" || exit 1
# (xprop says "not found" and succeeds while no window manager has set the property.)
wm_running() { kill -0 "$wm_pid" 2>/dev/null && x xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wm_settled() { wm_running || ! kill -0 "$wm_pid" 2>/dev/null; }
# On a loaded machine openbox now and then fails to open a display that answers other clients
# ("Failed to open the display"); it ends at once then, and is started again.
for attempt in 1 2 3; do
    openbox >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wait_until 30 wm_settled
    wm_running && break
    echo "openbox did not start (attempt $attempt)" >>"$work/openbox.log"
done
wm_running || {
    echo "step failed: openbox did not start in three attempts:" >&2
    cat "$work/openbox.log" "$work/xvfb.log" >&2
    exit 1
}

# No audio here: the window starts with "No device or Not plug-in.".
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime PULSE_SERVER=unix:$work/none
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ORVANE_PANEL_LOG=$work/panel.log QT_QPA_PLATFORM=xcb "$orvane" >"$work/app.log" 2>&1 &
app_pid=$!
wait_for_window
check "window managed" test -n "$window"
# Start-up ends with the report that no device was found.
wait_until 10 grep -q '^#pane0 No device or Not plug-in.$' "$work/panel.log"

# Changing the caption or top-most flags makes Qt create a new X window: every helper finds the
# one mapped window again.
find_window() { wait_for_window; }
# Gives the window the keyboard through the window manager and waits until it has it.
activate() {
    find_window || return 1
    x xdotool windowactivate "$window" 2>/dev/null
    if ! wait_until 10 is_active; then
        echo "step failed: the window did not become active within 10 s" >&2
        return 1
    fi
}
is_active() { find_window 2>/dev/null && test "$(x xdotool getactivewindow 2>/dev/null)" = "$window"; }
# Keys typed to the focused window, as a user types them.
typed() { x xdotool key "$1"; }
# `keys KEY...`: plain keys, typed one by one into the active window.
keys() {
    activate || return 1
    local key
    for key in "$@"; do typed "$key"; done
}
# `menu KEY...`: a menu command walked in the active window.
menu() { activate && menu_keys typed "$@"; }
above() { find_window && x xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
extents() { find_window && x xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }
size() { find_window && x xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
# x y of the window's inside on the screen.
inside() {
    find_window &&
        x xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'
}
# The window with its frame: x y width height.
outside() {
    local l r t b x y w h
    read -r l r t b <<<"$(extents)"
    read -r x y <<<"$(inside)"
    IFS=x read -r w h <<<"$(size)"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Status reports after line $1 of the panel log that match $2.
reports_after() { tail -n +"$(($1 + 1))" "$work/panel.log" | grep -c -- "$2"; }

not() { ! "$@"; }
placed() { test "$(outside)" = "$1"; }
framed() { test "$(extents)" != "0 0 0 0"; }
check "caption at first" wait_until 10 framed
check "not above at first" not above
check "first start: the whole window is 320 x 360 at the corner" wait_until 10 placed "0 0 320 360"
check "TopMost: menu" menu alt+v t
check "TopMost: keep-above" wait_until 10 above
# Only the stacking changes: the window keeps the keyboard, so Enter (typed, not sent to a
# window) still reaches it.
mark=$(wc -l <"$work/panel.log")
check "TopMost: still the active window" wait_until 10 is_active
typed Return
starts() { test "$(reports_after "$mark" '^#pane0 DecodeStart()$')" -ge "$1"; }
stops() { test "$(reports_after "$mark" '^#pane0 DecodeStop()$')" -ge "$1"; }
check "TopMost: Enter still decodes" wait_until 10 starts 1
check "TopMost again: menu" menu alt+v t
check "TopMost again: normal band" wait_until 10 not above

check "Minimum: menu" menu alt+v m
frameless() { test "$(extents)" = "0 0 0 0"; }
sized() { test "$(size)" = "$1"; }
at_corner() { test "$(inside)" = "$1"; }
check "Minimum: no frame" wait_until 10 frameless
check "Minimum: 220 x 50" wait_until 10 sized 220x50
check "Minimum: where the window's corner was" wait_until 10 at_corner "0 0"
# Each key once the one before has done its work.
mark=$(wc -l <"$work/panel.log")
keys Return
check "Minimum: Enter decodes" wait_until 10 starts 1
keys alt+s
check "Minimum: Alt+S stops" wait_until 10 stops 1
keys alt+d
check "Minimum: Alt+D decodes" wait_until 10 starts 2
keys alt+n
check "Alt+N: frame again" wait_until 10 not frameless
check "Alt+N: the whole window is 320 x 360 at the same corner" wait_until 10 placed "0 0 320 360"
check "program alive" kill -0 "$app_pid"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
ini="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/orvane.ini"
check "stored: the whole window" bash -c "grep -q '^rcNormalPosition.right=320' '$ini' && grep -q '^rcNormalPosition.bottom=360' '$ini'"

# Mid-screen, the clock appears where the window's corner was; left in the Minimum view with its
# rectangle stored off the screen, the next start puts it back on.
start_with() {
    printf "$1" >"$ini"
    : >"$work/panel.log"
    ORVANE_PANEL_LOG=$work/panel.log QT_QPA_PLATFORM=xcb "$orvane" >>"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for_window
    wait_until 10 grep -q '^#pane0 No device or Not plug-in.$' "$work/panel.log"
}
start_with '[pos]\nrcNormalPosition.left=299\nrcNormalPosition.top=180\nrcNormalPosition.right=619\nrcNormalPosition.bottom=540\n'
check "mid-screen: whole window where stored" wait_until 10 placed "299 180 320 360"
check "mid-screen Minimum: menu" menu alt+v m
check "mid-screen Minimum: at the window's corner" wait_until 10 at_corner "299 180"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
start_with '[pos]\nrcNormalPosition.left=-1\nrcNormalPosition.top=-20\nrcNormalPosition.right=219\nrcNormalPosition.bottom=30\n[Config]\nTitleBar=0\n'
on_screen() { local x y; read -r x y _ <<<"$("$1")"; test -n "$x" && test "$x" -ge 0 -a "$y" -ge 0; }
check "stored off screen: the clock comes back on it" wait_until 10 on_screen inside
mark=$(wc -l <"$work/panel.log")
keys Return
check "started in Minimum: Enter decodes" wait_until 10 starts 1
keys alt+n
check "then Normal: frame again" wait_until 10 not frameless
check "then Normal: caption on screen" wait_until 10 on_screen outside
check "program alive" kill -0 "$app_pid"
kill "$app_pid"
wait "$app_pid" 2>/dev/null

# A settings file that cannot be written (made immutable, or read-only where the test does not
# run as root): the status bar says so at start-up, and the terminal at the end.
locked=
if chattr +i "$ini" 2>/dev/null; then
    locked=chattr
elif [ "$(id -u)" -ne 0 ]; then
    chmod 444 "$ini" && locked=chmod
fi
if [ -n "$locked" ]; then
    : >"$work/panel.log"
    ORVANE_PANEL_LOG=$work/panel.log QT_QPA_PLATFORM=xcb "$orvane" >"$work/locked.log" 2>&1 &
    app_pid=$!
    wait_for_window
    check "unwritable settings said at start-up" \
        wait_until 10 grep -q '^#pane0 Settings cannot be saved.$' "$work/panel.log"
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    check "unwritable settings said at the end" grep -q 'the settings could not be saved to' "$work/locked.log"
    [ "$locked" = chattr ] && chattr -i "$ini"
else
    echo "skipped: the settings file cannot be made unwritable here"
fi
kill -0 "$wm_pid" 2>/dev/null || echo "openbox is no longer running"
show_log_on_failure "$work/app.log" "$work/panel.log" "$work/openbox.log"
check_summary
