#!/usr/bin/env bash
# Builds the Debian package build/orvane_VERSION_ARCH.deb and checks it with lintian (no error
# allowed) when lintian is there. Without an argument from a Release build of its own
# (build/package, with Debian's hardening flags); given a build folder, from what it has built.
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
    work=$(realpath "$1")
    log=$work/package.log
    : >"$log"
else
    work=$root/build/package
    log=$work.log
    mkdir -p "$root/build"
    # Debian's hardening flags (fortified functions, stack protector, full RELRO and bind now).
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all CPPFLAGS CXXFLAGS LDFLAGS
    CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
    cmake -S "$root" -B "$work" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >"$log" 2>&1 ||
        { cat "$log" >&2; exit 1; }
    cmake --build "$work" -j "$(nproc)" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
fi
rm -f "$work"/orvane_*.deb
(cd "$work" && cpack -G DEB >>"$log" 2>&1) || { tail -n 40 "$log" >&2; exit 1; }
deb=$(ls "$work"/orvane_*.deb)
if [ "$(dirname "$deb")" != "$root/build" ]; then
    rm -f "$root"/build/orvane_*.deb
    mv "$deb" "$root/build/"
    deb=$root/build/$(basename "$deb")
fi
if command -v lintian >/dev/null; then
    # (lintian says it would rather not run as root; the package is only read.)
    lintian --fail-on error "$deb" 2> >(grep -v 'root privileges' >&2)
fi
echo "$deb"
