#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=ON
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
