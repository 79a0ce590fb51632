#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Release build's tests
# (with one simulated day of LTC), the same tests built with AddressSanitizer and UBSan (all but
# the real window and the long run), and each fuzz target for a minute.
#   ORVANE_FUZZ_SECONDS=0 skips the fuzzing; ORVANE_SANITIZE_TESTS=0 skips the sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=ON
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")

if [ "${ORVANE_SANITIZE_TESTS:-1}" != 0 ]; then
    echo "== tests under AddressSanitizer and UBSan"
    cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
        -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$root/build-asan" -j "$(nproc)"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    (cd "$root/build-asan" && ctest --output-on-failure -j "$(nproc)" -LE 'x11|long')
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

seconds=${ORVANE_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
    echo "== fuzzing, ${seconds} s a target"
    "$root/scripts/fuzz.sh" "$seconds"
fi
