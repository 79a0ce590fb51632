# Test-script helpers: `check NAME COMMAND...` counts a pass or a failure; `check_summary` prints
# the closing "N passed, N failed" line and returns non-zero on any failure.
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
