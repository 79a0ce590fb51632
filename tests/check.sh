# Test-script helpers: `check NAME COMMAND...` counts a pass or a failure; `check_summary` prints
# the closing "N passed, N failed" line and returns non-zero on any failure; `wait_for_window`
# finds the program's window under X.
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

# Waits for the window with class Orvane: sets `window` (empty if none appears within ten
# seconds).
wait_for_window() {
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --class Orvane 2>/dev/null | head -n 1)
        [ -n "$window" ] && return 0
        sleep 0.1
    done
    return 1
}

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
