#!/usr/bin/env bash
# Installs what is missing, builds, and runs the reader's main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF
exec "$root/build/tools/orvane-decode" "$@" "$root/tests/data/ltc-25fps-48k.flac"
