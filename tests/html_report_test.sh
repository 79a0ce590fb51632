#!/usr/bin/env bash
# --report --html: one file's page and a folder's index, read back as HTML (the timeline's bars
# for the segments, the events' marks, the level line, nothing fetched from outside), and the
# page drawn by headless Chromium: the screenshot shows the bars.
#   html_report_test.sh ORVANE_DECODE MAKE_LTC_WAV ARTIFACTS_DIR
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# Two runs of timecode (a jump from 10:00:07:24 to 14:30:00:00, the second part 17 dB down for
# six seconds) and a dropout of 0.4 s.
"$make_wav" "$work/a.wav" 48000 25 8 start=10:00:00:00 >/dev/null
"$make_wav" "$work/b.wav" 48000 25 6 start=14:30:00:00 volume=-20 >/dev/null
"$make_wav" "$work/c.wav" 48000 25 8 start=14:30:06:00 silence=3:0.4 >/dev/null
ffmpeg -loglevel error -y -i "$work/a.wav" -i "$work/b.wav" -i "$work/c.wav" \
    -filter_complex "[0:a][1:a][2:a]concat=n=3:v=0:a=1" -c:a pcm_s16le "$work/take.wav"
"$decode" --report --html "$work/take.html" "$work/take.wav" >"$work/take.txt"
check "page written beside the text report" test -s "$work/take.html" -a -s "$work/take.txt"
check "page: the timeline's bars, marks and level, nothing fetched" python3 - "$work/take.html" <<'PY'
import sys
from html.parser import HTMLParser
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.texts, self.classes, self.fetch = [], [], [], []
        self.in_svg = False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.tags.append(tag)
        self.classes.append(a.get("class", ""))
        self.in_svg |= tag == "svg"
        for k in ("src", "href"):
            if k in a and a[k] and not a[k].startswith("#") and "://" in a[k] and tag != "svg":
                self.fetch.append(a[k])
    def handle_endtag(self, tag):
        if tag == "svg":
            self.in_svg = False
    def handle_data(self, d):
        if self.in_svg:
            self.texts.append(d.strip())
text = open(sys.argv[1]).read()
p = Page()
p.feed(text)
assert p.tags.count("svg") == 1 and p.tags.count("rect") == 2, (p.tags.count("svg"), p.tags.count("rect"))
for label in ("10:00:00:00", "10:00:07:24", "14:30:00:00", "14:30:13:24"):
    assert label in p.texts, label
assert any("event jump" in c for c in p.classes) and any("event dropout" in c for c in p.classes)
assert "level" in p.classes and p.tags.count("polyline") >= 1
assert not p.fetch and "@import" not in text and "url(" not in text, p.fetch
assert "<script" not in text
PY

# A folder: an index with a row per file, each row's page beside it; a file that is not audio
# is passed by, one without LTC has its row.
mkdir -p "$work/card/sub"
cp "$work/take.wav" "$work/card/"
"$make_wav" "$work/card/sub/clean.wav" 48000 25 4 >/dev/null
"$make_wav" "$work/silent.wav" 48000 25 0 >/dev/null 2>&1 || true
ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=48000:cl=mono -t 2 -c:a pcm_s16le "$work/card/quiet.wav"
echo "notes" >"$work/card/notes.txt"
"$decode" -R --report --json --html "$work/index.html" "$work/card" >"$work/card.json"
check "index written" test -s "$work/index.html"
check "index: a row per file, each page there" python3 - "$work/index.html" "$work" <<'PY'
import os, re, sys
text = open(sys.argv[1]).read()
links = re.findall(r'<a href="([^"]+)">([^<]+)</a>', text)
assert len(links) == 3, links
for href, name in links:
    assert os.path.isfile(os.path.join(sys.argv[2], href)), href
assert "no LTC" in text
PY
"$decode" --html "$work/x.html" "$work/take.wav" >/dev/null 2>"$work/usage.err"
check "--html goes with --report" bash -c "test $? -eq 2 && grep -q -- '--html goes with --report on files' '$work/usage.err'"
mkdir -p "$work/ro"
chmod 555 "$work/ro"
if [ "$(id -u)" -ne 0 ]; then
    "$decode" --report --html "$work/ro/p.html" "$work/take.wav" >/dev/null 2>"$work/ro.err"
    check "a page that cannot be written: exit 2, said" test $? -eq 2 -a -s "$work/ro.err"
fi
"$decode" --report --html "$work/nosuch/p.html" "$work/take.wav" >/dev/null 2>"$work/nosuch.err"
check "a page in a missing folder: exit 2, said" bash -c "test $? -eq 2 && grep -q 'nosuch/p.html' '$work/nosuch.err'"

# Drawn: the screenshot holds the bars' blue (#3a7bd5) over a fair area, and the level's green.
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$browser" ]; then
    for page in take index; do
        timeout 60 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars \
            --user-data-dir="$work/chrome" --window-size=1000,760 \
            --screenshot="$artifacts/report-$page.png" "file://$work/$page.html" >/dev/null 2>&1
    done
    check "screenshot taken" test -s "$artifacts/report-take.png"
    check "screenshot shows the timeline's bars and level line" bash -c \
        "convert '$artifacts/report-take.png' -fuzz 8% -fill white +opaque '#3a7bd5' -format '%[fx:int(w*h*(1-mean))]' info: | awk '{ exit !(\$1 > 5000) }' &&
         convert '$artifacts/report-take.png' -fuzz 10% -fill white +opaque '#1b7f3b' -format '%[fx:int(w*h*(1-mean))]' info: | awk '{ exit !(\$1 > 150) }'"
    cp "$work/take.html" "$artifacts/report-take.html"
else
    echo "SKIPPED: headless Chromium (no chromium)"
fi
check_summary
