#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything with warnings as errors and
# runs every test: the Release build's tests (with one simulated day of LTC), its Debian package
# (lintian, installed and run from /usr, removed again), the same tests built
# with AddressSanitizer and UBSan (all but the real window and the long run), the threaded units
# (outputs, capture, reader) with ThreadSanitizer, and each fuzz target for a minute.
#   ORVANE_FUZZ_SECONDS=0 skips the fuzzing; ORVANE_SANITIZE_TESTS=0 skips both sanitizer builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

echo "== clang-format"
if [ -d "$root/.git" ]; then
    (cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
else
    find "$root" -path "$root/build*" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 clang-format --dry-run -Werror
fi

"$root/scripts/build.sh" -DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=ON -DORVANE_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")

echo "== Debian package"
bash "$root/tests/package_test.sh" "$root/build"

if [ "${ORVANE_SANITIZE_TESTS:-1}" != 0 ]; then
    echo "== tests under AddressSanitizer and UBSan"
    cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
        -DORVANE_WERROR=ON -DORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$root/build-asan" -j "$(nproc)"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    (cd "$root/build-asan" && ctest --output-on-failure -j "$(nproc)" -LE 'x11|long')
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

    # The units with threads of their own; a report of a race ends the run with status 66.
    echo "== threaded tests under ThreadSanitizer"
    cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON \
        -DORVANE_WERROR=ON -DORVANE_BUILD_BENCH=OFF >/dev/null
    threaded=(outputs_tests capture_tests decode_tests live_pipeline_tests)
    cmake --build "$root/build-tsan" -j "$(nproc)" --target "${threaded[@]}"
    for t in "${threaded[@]}"; do
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$root/build-tsan/tests/$t" \
            --gtest_brief=1
    done
fi

seconds=${ORVANE_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
    echo "== fuzzing, ${seconds} s a target"
    "$root/scripts/fuzz.sh" "$seconds"
fi
