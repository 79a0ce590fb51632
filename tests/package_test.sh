#!/usr/bin/env bash
# The Debian package: built from BUILD_DIR, lintian without errors, its AppStream metainfo and
# manual pages valid, and installed with apt-get (as root) a working orvane-decode,
# orvane-generate and window from /usr, away from the build; removed again at the end.
#   package_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/check.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
work=$(mktemp -d)
installed=
trap '[ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq orvane >/dev/null 2>&1; rm -rf "$work"' EXIT

timeout 600 "$root/scripts/package.sh" "$build" >"$work/deb" 2>"$work/lintian"
built=$?
check "package built, lintian without errors" test $built -eq 0
if [ $built -ne 0 ]; then
    cat "$work/lintian"
    check_summary
    exit 1
fi
deb=$(tail -n 1 "$work/deb")
version=$(sed -n 's/^project(Orvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
check "named orvane_VERSION_ARCH.deb" test "$(basename "$deb")" = "orvane_${version}_$(dpkg --print-architecture).deb"
dpkg-deb -x "$deb" "$work/x"
check "AppStream metainfo valid" appstreamcli validate --no-net "$work/x/usr/share/metainfo/org.orvane.Orvane.metainfo.xml"
for page in orvane orvane-decode orvane-generate; do
    check "manual page $page(1) renders without warnings" bash -c \
        "test -z \"\$(LC_ALL=C.UTF-8 man --warnings -l '$work/x/usr/share/man/man1/$page.1.gz' 2>&1 >/dev/null)\""
done
check "depends on the faces and the libraries the binaries use" bash -c \
    "dpkg-deb -f '$deb' Depends | grep -q 'fonts-dseg' && dpkg-deb -f '$deb' Depends | grep -q 'libqt6widgets6' && dpkg-deb -f '$deb' Depends | grep -q 'libavformat'"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing (not root)"
    check_summary
    exit
fi
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y -qq --no-install-recommends "$deb" \
    >"$work/apt" 2>&1
installedOk=$?
check "apt-get installs it" test $installedOk -eq 0
[ $installedOk -eq 0 ] || cat "$work/apt"
installed=1
cd "$work"
# From /usr alone: a PATH without the build, helpers from /usr/libexec/orvane.
export PATH=/usr/bin:/bin
check "orvane-decode --version" bash -c "/usr/bin/orvane-decode --version | grep -q '$version'"
timeout 60 /usr/bin/orvane-generate --out "$work/gen.wav" --fps 25 --start 10:00:00:00 --seconds 4 2>"$work/gen.err"
check "orvane-generate writes LTC" test -s "$work/gen.wav"
check "orvane-decode reads it" bash -c "/usr/bin/orvane-decode '$work/gen.wav' | grep -q 'gen.wav: 100 frames, rate 25fps NDF'"
ffmpeg -loglevel error -y -i "$work/gen.wav" -c:a flac "$work/gen.mkv"
check "orvane-decode reads a container through its media module" bash -c \
    "/usr/bin/orvane-decode --report '$work/gen.mkv' | grep -q '10:00:00:00'"
check "manual page installed" bash -c "man -w orvane-decode | grep -q '^/usr/share/man/man1/orvane-decode.1.gz$'"
start_xvfb "$work" || exit 1
/usr/bin/orvane >"$work/window.log" 2>&1 &
window=$!
check "the window opens" wait_until 30 visible_main_windows
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
check_summary
