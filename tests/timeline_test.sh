#!/usr/bin/env bash
# orvane-decode --timeline: recorder and camera files, LTC from libltc's encoder in media made
# by FFmpeg, laid on one timeline at their LTC start; each format read back with a reader of the
# test's own (Python's JSON and XML) and the MLT loaded by melt.
#   timeline_test.sh ORVANE_DECODE MAKE_LTC_WAV
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

# A recorder's take split over two files at sample 960000 (10:00:20:00); a second recorder whose
# file starts 777 samples before its LTC's 10:00:05:00 (that is, 777 samples before the frame);
# a camera whose LTC starts at 10:00:03:00.
"$make_wav" take.wav 48000 25 30 start=10:00:00:00 >/dev/null
ff -i take.wav -af atrim=end_sample=960000 -c:a pcm_s16le take_01.wav
ff -i take.wav -af atrim=start_sample=960000 -c:a pcm_s16le take_02.wav
"$make_wav" lead.wav 48000 25 8 start=10:00:05:00 lead=0.0161875 >/dev/null
"$make_wav" camltc.wav 48000 25 15 start=10:00:03:00 >/dev/null
ff -f lavfi -i testsrc=size=640x360:rate=25 -i camltc.wav -t 15 -map 0:v -map 1:a \
    -c:v libx264 -preset ultrafast -c:a pcm_s16le cam.mov
# Another rate, and no LTC at all.
"$make_wav" ntsc.wav 48000 29.97 5 df >/dev/null
ff -f lavfi -i anullsrc=r=48000:cl=mono -t 2 -c:a pcm_s16le quiet.wav
files=(take_01.wav take_02.wav lead.wav cam.mov)

for ext in otio fcpxml edl mlt; do
    "$decode" --timeline "day.$ext" "${files[@]}" >out.txt 2>err.txt
    check "$ext: exit 0" test $? -eq 0
    check "$ext: said" grep -qx "orvane-decode: day.$ext: 4 files on 4 tracks at 25 fps NDF" out.txt
done

# OTIO: the timeline starts at 10:00:00:00; the take's two files follow each other on one audio
# track, to the sample; the camera's sound takes the second, so the lead file's clip, which starts
# 777 samples before 10:00:05:00, the third.
check "otio: layout" python3 - day.otio <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
assert t["OTIO_SCHEMA"] == "Timeline.1"
g = t["global_start_time"]
assert g["value"] / g["rate"] == 36000, g
tracks = t["tracks"]["children"]
assert [k["kind"] for k in tracks] == ["Video", "Audio", "Audio", "Audio"], [k["kind"] for k in tracks]
def placed(track):
    at, out = 0, []
    for item in track["children"]:
        r = item["source_range"]["duration"]
        if item["OTIO_SCHEMA"].startswith("Clip"):
            url = item["media_references"][item["active_media_reference_key"]]["target_url"]
            out.append((url.rsplit("/", 1)[1], at, r["rate"], item["metadata"]["orvane"]["drift_ppm"]))
        at += r["value"]
    return out
video, first, second, third = (placed(k) for k in tracks)
assert video == [("cam.mov", 75, 25, 0)], video
assert first == [("take_01.wav", 0, 48000, 0), ("take_02.wav", 960000, 48000, 0)], first
assert [(n, a) for n, a, _, _ in second] == [("cam.mov", 144000)], second
assert [(n, a) for n, a, _, _ in third] == [("lead.wav", 240000 - 777)], third
PY

# FCPXML: connected clips in the spine's gap at offsets counted in samples.
check "fcpxml: layout" python3 - day.fcpxml <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.get("version") == "1.9"
assets = {a.get("id"): a for a in root.iter("asset")}
seq = root.find(".//sequence")
assert seq.get("tcStart") == "36000s", seq.get("tcStart")
clips = {}
for c in root.find(".//spine/gap").iter("asset-clip"):
    src = assets[c.get("ref")].find("media-rep").get("src")
    clips[src.rsplit("/", 1)[1]] = (c.get("offset"), c.get("lane"))
assert clips["take_01.wav"] == ("36000s", "-1"), clips
assert clips["take_02.wav"] == ("36020s", "-1"), clips
assert clips["cam.mov"] == ("36003s", "1"), clips
# 10:00:05:00 less 777 samples: (36005 x 48000 - 777) / 48000 s, reduced.
assert clips["lead.wav"] == ("576079741/16000s", "-3"), clips
PY

# EDL: an event a file in record order, to the frame, with its clip name.
check "edl: events" python3 - day.edl <<'PY'
import re, sys
text = open(sys.argv[1]).read()
assert text.startswith("TITLE: day\nFCM: NON-DROP FRAME\n"), text[:40]
events = re.findall(r"^(\d{3})  AX +([AB]) +C +(\S+) (\S+) (\S+) (\S+)\n\* FROM CLIP NAME: (\S+)", text, re.M)
got = [(e[1], e[4], e[6]) for e in events]
assert got == [("A", "10:00:00:00", "take_01.wav"), ("B", "10:00:03:00", "cam.mov"),
               ("A", "10:00:05:00", "lead.wav"), ("A", "10:00:20:00", "take_02.wav")], got
PY

# MLT: melt loads it, and its tracks hold the files at their frames.
check "mlt: melt loads it" timeout 120 melt day.mlt -consumer xml:melt.xml
check "mlt: layout" python3 - day.mlt <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
p = root.find("profile")
assert (p.get("frame_rate_num"), p.get("frame_rate_den")) == ("25", "1")
resources = {x.get("id"): x.find("property[@name='resource']").text.rsplit("/", 1)[1] for x in root.iter("producer")}
rows = []
for pl in root.iter("playlist"):
    at, row = 0, []
    for item in pl:
        if item.tag == "blank":
            at += int(item.get("length"))
        elif item.tag == "entry":
            row.append((resources[item.get("producer")], at))
            at += int(item.get("out")) - int(item.get("in")) + 1
    rows.append(row)
assert rows == [[("cam.mov", 75)], [("take_01.wav", 0), ("take_02.wav", 500)], [("lead.wav", 125)]], rows
PY

# A file of another rate is left out and named (exit 2); one without LTC is said (exit 1).
"$decode" --timeline mixed.otio take_01.wav ntsc.wav >out.txt 2>err.txt
check "other rate: exit 2" test $? -eq 2
check "other rate: named" grep -q 'ntsc.wav: its LTC runs at 29.97 fps DF, the timeline at 25 fps NDF: left out' err.txt
check "other rate: the rest written" grep -q '1 files on 1 tracks' out.txt
"$decode" --timeline q.edl take_01.wav quiet.wav >out.txt 2>err.txt
check "no LTC: exit 1" test $? -eq 1
check "no LTC: said" grep -q 'quiet.wav: no LTC: left out of the timeline' err.txt
check "no LTC: the rest written" grep -q 'FROM CLIP NAME: take_01.wav' q.edl
"$decode" --timeline day.txt take_01.wav 2>err.txt
check "unknown format: exit 2" test $? -eq 2
check "unknown format: said" grep -q 'the extension names no format (.otio, .fcpxml, .edl or .mlt)' err.txt

check_summary
