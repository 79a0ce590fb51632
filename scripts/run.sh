#!/usr/bin/env bash
# Installs what is missing, builds, and starts the reader's window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF
exec "$root/build/app/orvane" "$@"
