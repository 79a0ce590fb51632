#!/usr/bin/env bash
# Seven days of continuous LTC (25 fps and 29.97 drop-frame) through the decoder's intake, as
# fast as it runs: every frame in order, no gap at midnight, flat memory. About four minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DORVANE_BUILD_TESTS=ON >/dev/null
exec "$root/build/tests/simulated-run" "${1:-7}" 25 29.97df
