# Test-script helpers: `check NAME COMMAND...` counts a pass or a failure; `check_summary` prints
# the closing "N passed, N failed" line and returns non-zero on any failure; the X helpers find
# the program's window and walk its menus, every step bounded.
passed=0
failed=0

check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}

check_summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# `start_xvfb DIR`: an X server on a display number no other server holds (it picks it and
# writes it to DIR/display); sets DISPLAY and xvfb_pid, and fails saying so if it does not answer.
# -noreset: by default the server resets whenever its last client leaves, and a client that
# connects meanwhile is refused (openbox "Failed to open the display", the program aborted by
# Qt), which on a loaded machine happened about once in fifty runs.
start_xvfb() {
    : >"$1/display"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    if ! wait_until 30 test -s "$1/display"; then
        echo "step failed: Xvfb gave no display within 30 s:" >&2
        cat "$1/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=:$(head -n 1 "$1/display")
    wait_until 30 x xdpyinfo || { echo "step failed: Xvfb did not answer within 30 s" >&2; return 1; }
}

# Ends the X server and waits for it to be gone: a test started next must not find a display
# that is still going away (a client reaching the old server on a number the new one took).
stop_xvfb() {
    [ -n "${xvfb_pid:-}" ] || return 0
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

# `show_log_on_failure FILE...`: when a check failed, the end of each log, to tell why.
show_log_on_failure() {
    [ "$failed" -eq 0 ] && return 0
    local f
    for f in "$@"; do
        [ -s "$f" ] && { echo "--- last lines of $(basename "$f")"; tail -n 30 "$f"; }
    done
}

# Every X client call is bounded: a window that vanished (Qt makes a new X window when the
# caption or the stacking flags change) or a busy server must fail a step, never hang it.
x() { timeout 5 "$@"; }

# The program's top-level windows that are mapped now (its menus are mapped windows too, named
# "Orvane" without the version, so the caption picks the main window out).
visible_main_windows() { x xdotool search --onlyvisible --name '^Orvane[0-9.]+$' 2>/dev/null; }

# Sets `window` to the program's one mapped main window, waiting up to twenty seconds for there to
# be exactly one (while Qt replaces the window the old one may still be listed); fails saying so.
wait_for_window() {
    local deadline=$(($(date +%s) + 20)) found
    window=
    while :; do
        found=$(visible_main_windows)
        if [ -n "$found" ] && [ "$(wc -l <<<"$found")" -eq 1 ] && x xprop -id "$found" WM_CLASS >/dev/null 2>&1; then
            window=$found
            return 0
        fi
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "step failed: no single mapped Orvane window within 20 s (found: ${found:-none}); the windows:" >&2
            x xwininfo -root -tree 2>&1 | grep -i -e orvane -e 'child' | head -n 20 >&2
            return 1
        fi
        sleep 0.1
    done
}

# Succeeds while one of the program's menus is mapped: a popup, which Qt maps override-redirect
# (its window type varies with how it was opened).
menu_shown() {
    local w
    for w in $(x xdotool search --onlyvisible --class Orvane 2>/dev/null); do
        x xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

# `menu_keys SEND KEY...`: opens a menu with the first key (such as alt+c) and walks it with the
# others, each sent by the command SEND once the menu it goes to is on the screen; returns once
# the menus have closed, so the command chosen has run. Says which step failed.
menu_keys() {
    local send=$1 key
    shift
    "$send" "$1" || { echo "step failed: sending $1" >&2; return 1; }
    if ! wait_until 10 menu_shown; then
        echo "step failed: the menu of $1 did not open within 10 s" >&2
        return 1
    fi
    shift
    # A key that ends the program or replaces its window leaves xdotool without the window it
    # sent to: whether the command ran is told by the menus closing.
    for key in "$@"; do "$send" "$key" 2>/dev/null; done
    if ! wait_until 10 not_menu_shown; then
        echo "step failed: a menu still open 10 s after $*" >&2
        return 1
    fi
}
not_menu_shown() { ! menu_shown; }

# `wait_until SECONDS COMMAND...` runs COMMAND every tenth of a second until it succeeds; it
# fails when SECONDS have passed without. Tests wait for what they need this way, never for a
# fixed time, so that a slow machine and a fast one see the same.
wait_until() {
    local deadline=$(($(date +%s) + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}
