#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each for SECONDS (default 60),
# starting from the committed seed corpus. Findings land in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("${@:-fuzz_intake fuzz_file fuzz_settings}")
read -r -a targets <<<"${targets[*]}"
build=$root/build-fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
    seeds=$root/tests/fuzz/corpus/${target#fuzz_}
    corpus=$build/corpus/${target#fuzz_}
    mkdir -p "$corpus"
    echo "fuzz: $target for ${seconds} s"
    # 64 MB for one allocation: whatever a header says, the decoder needs far less.
    if ! QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/$target" "$corpus" "$seeds" \
        -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=20 \
        -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
        >"$build/findings/$target.log" 2>&1; then
        echo "fuzz: $target found a fault:" >&2
        tail -n 40 "$build/findings/$target.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/findings/$target.log" |
            sed "s/^/fuzz: $target /"
    fi
done
exit $status
