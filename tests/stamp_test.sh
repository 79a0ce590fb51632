#!/usr/bin/env bash
# orvane-decode --stamp and --stamp-to on WAV, BWF, RF64, MOV, MP4 and MXF files made by
# libltc's encoder and FFmpeg. What was written is read back with readers of the test's own (a
# RIFF chunk reader in Python) and ffprobe, never with Orvane's: the audio bytes and every other
# chunk or packet as they were, the stamp as the LTC says. A file that cannot be written, and a
# run killed midway, leave the original whole.
#   stamp_test.sh ORVANE_DECODE MAKE_LTC_WAV
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
work=$(mktemp -d)
mounted=()
trap 'for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done; chattr -i "$work"/* 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
video=(-f lavfi -i testsrc=size=320x240:rate=25)
# 10:59:58:01 at 25 fps is frame 989951 of the day: 1900705920 samples at 48000 Hz.
ref=1900705920

# chunks FILE: each chunk as "ID SIZE MD5-OF-PAYLOAD", bext's TimeReference and iXML's SPEED
# fields as extra lines; RF64's data size from ds64.
cat >chunks.py <<'PY'
import hashlib, struct, sys, xml.etree.ElementTree as ET
b = open(sys.argv[1], 'rb').read()
form = b[:4]
assert form in (b'RIFF', b'RF64', b'BW64') and b[8:12] == b'WAVE', 'not WAVE'
if form == b'RIFF':
    assert struct.unpack('<I', b[4:8])[0] == len(b) - 8, 'RIFF size'
i, wide_data = 12, None
while i + 8 <= len(b):
    cid, size = b[i:i + 4].decode('latin-1'), struct.unpack('<I', b[i + 4:i + 8])[0]
    if cid == 'ds64':
        riff, wide_data = struct.unpack('<QQ', b[i + 8:i + 24])
        assert riff == len(b) - 8, 'ds64 RIFF size'
    if cid == 'data' and size == 0xFFFFFFFF:
        size = wide_data
    payload = b[i + 8:i + 8 + size]
    # ds64's first field is the form's size, which a new chunk changes.
    digest = hashlib.md5(payload[8:] if cid == 'ds64' else payload).hexdigest()
    print(cid, size, digest if cid not in ('bext', 'iXML') else '-')
    if cid == 'bext':
        print('TimeReference', struct.unpack('<Q', payload[338:346])[0])
        print('bext-rest', hashlib.md5(payload[:338] + payload[346:]).hexdigest())
    if cid == 'iXML':
        root = ET.fromstring(payload.rstrip(b'\0'))
        for e in root.iter():
            if e.tag != 'BWFXML' and len(e) == 0:
                print('iXML', e.tag, (e.text or '').strip())
    i += 8 + size + (size & 1)
PY
chunks() { python3 chunks.py "$1"; }
# The chunks other than bext and iXML, which must not change.
others() { chunks "$1" | grep -Ev '^(bext|iXML|TimeReference|bext-rest) '; }
has() { grep -xF -- "$2" <<<"$(chunks "$1")" >/dev/null; }

# A WAV with neither bext nor iXML: a version-1 bext and an iXML are added.
"$make_wav" plain.wav 48000 25 10 >/dev/null
cp plain.wav plain.orig
"$decode" --stamp plain.wav >out.txt 2>err.txt
check "plain: exit 0" test $? -eq 0
check "plain: said" grep -q "^orvane-decode: plain.wav: stamped 10:59:58:01 (TimeReference $ref at 48000 Hz, 25/1 NDF)$" out.txt
check "plain: TimeReference" has plain.wav "TimeReference $ref"
check "plain: iXML rate" has plain.wav "iXML TIMECODE_RATE 25/1"
check "plain: iXML flag" has plain.wav "iXML TIMECODE_FLAG NDF"
check "plain: iXML timestamp" has plain.wav "iXML TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO $ref"
check "plain: iXML sample rate" has plain.wav "iXML TIMESTAMP_SAMPLE_RATE 48000"
check "plain: audio and other chunks as they were" diff <(others plain.orig) <(others plain.wav)
check "plain: ffprobe reads the TimeReference" test \
    "$(ffprobe -v error -show_entries format_tags=time_reference -of default=nw=1:nk=1 plain.wav)" = "$ref"
check "plain: no temporary file left" test -z "$(ls -A | grep orvane-stamp)"

# Stamped again: already so, not rewritten (its modification time kept).
touch -d '2020-01-01 00:00' plain.wav
"$decode" --stamp plain.wav >out.txt
check "again: said" grep -q 'plain.wav: already stamped 10:59:58:01 .*: left as it is$' out.txt
check "again: not rewritten" test "$(stat -c %Y plain.wav)" = "$(date -d '2020-01-01 00:00' +%s)"

# A BWF with a wrong TimeReference, an iXML of other elements and a LIST chunk: the bext keeps
# its other fields, the iXML its other elements, LIST its bytes.
"$make_wav" bwf0.wav 48000 29.97 10 df bext=1234 \
    ixml='<BWFXML><PROJECT>shoot day 3</PROJECT><SPEED><MASTER_SPEED>30000/1001</MASTER_SPEED><TIMECODE_RATE>30/1</TIMECODE_RATE></SPEED><TRACK_LIST><TRACK_COUNT>1</TRACK_COUNT></TRACK_LIST></BWFXML>' >/dev/null
ff -i bwf0.wav -c copy -write_bext 1 -metadata comment="take 4" -rf64 never bwf1.wav
python3 - <<'PY'
# FFmpeg drops the iXML; put it back from the first file, after the data.
import struct
def chunks(b):
    i, out = 12, []
    while i + 8 <= len(b):
        size = struct.unpack('<I', b[i + 4:i + 8])[0]
        out.append((b[i:i + 4], b[i + 8:i + 8 + size]))
        i += 8 + size + (size & 1)
    return out
a = dict(chunks(open('bwf0.wav', 'rb').read()))
body = b''.join(c + struct.pack('<I', len(p)) + p + (b'\0' if len(p) & 1 else b'')
                for c, p in chunks(open('bwf1.wav', 'rb').read()) + [(b'iXML', a[b'iXML'])])
open('bwf.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body) + 4) + b'WAVE' + body)
PY
cp bwf.wav bwf.orig
check "bwf: has a LIST chunk to keep" grep -q '^LIST ' <<<"$(chunks bwf.orig)"
"$decode" --stamp bwf.wav >out.txt
# 10:59:58;01 is frame 1186753 of the drop-frame day: 1186753 x 1601.6 samples.
check "bwf: said" grep -q 'bwf.wav: stamped 10:59:58;01 (TimeReference 1900703605 at 48000 Hz, 30000/1001 DF)' out.txt
check "bwf: TimeReference" has bwf.wav "TimeReference 1900703605"
check "bwf: bext's other fields kept" test "$(chunks bwf.wav | grep bext-rest)" = "$(chunks bwf.orig | grep bext-rest)"
check "bwf: iXML rate replaced" has bwf.wav "iXML TIMECODE_RATE 30000/1001"
check "bwf: iXML flag added" has bwf.wav "iXML TIMECODE_FLAG DF"
for kept in "iXML PROJECT shoot day 3" "iXML MASTER_SPEED 30000/1001" "iXML TRACK_COUNT 1"; do
    check "bwf: iXML's $kept kept" has bwf.wav "$kept"
done
check "bwf: audio, fmt and LIST as they were" diff <(others bwf.orig) <(others bwf.wav)

# RF64: the form's size is in ds64, which grows with the new chunks.
ff -i plain.orig -c copy -rf64 always big.wav
cp big.wav big.orig
"$decode" --stamp big.wav >/dev/null
check "rf64: TimeReference" has big.wav "TimeReference $ref"
check "rf64: audio and other chunks as they were" diff <(others big.orig) <(others big.wav)

# --stamp-to: stamped copies, the originals untouched.
mkdir copies
cp plain.orig take.wav
"$decode" --stamp-to copies take.wav >out.txt
check "stamp-to: said" grep -q 'take.wav: stamped .* into copies/take.wav$' out.txt
check "stamp-to: original untouched" cmp -s take.wav plain.orig
check "stamp-to: copy stamped" has copies/take.wav "TimeReference $ref"
"$decode" --stamp-to . take.wav 2>err.txt
check "stamp-to its own folder: exit 2" test $? -eq 2
"$decode" --stamp-to nowhere take.wav 2>err.txt
check "stamp-to a missing folder: said" grep -q 'nowhere: No such file or directory' err.txt

# Video files: a timecode track at the LTC frame of the first video frame, by a stream copy.
# Where the audio starts 0.11 s after the video (MOV keeps the offset), the first video frame is
# nearest 10:59:57:23.
"$make_wav" ltc.wav 48000 25 10 >/dev/null
# packets FILE STREAM: each packet's MD5 of one stream, in order.
packets() {
    ffprobe -v error -select_streams "$2" -show_packets -show_data_hash md5 \
        -show_entries packet=data_hash -of csv=p=0 "$1"
}
timecode_of() {
    { ffprobe -v error -show_entries format_tags=timecode -of csv=p=0 "$1"
      ffprobe -v error -show_entries stream_tags=timecode -of csv=p=0 "$1"; } | grep -m1 '[0-9]'
}
while read -r name offset first args; do
    # shellcheck disable=SC2086
    ff "${video[@]}" -itsoffset "$offset" -i ltc.wav -t 9 -map 0:v -map 1:a $args "$name"
    cp "$name" "$name.orig"
    "$decode" --stamp "$name" >out.txt 2>err.txt
    check "$name: exit 0" test $? -eq 0
    check "$name: said" grep -q "$name: stamped .*first video frame $first)$" out.txt
    check "$name: timecode" test "$(timecode_of "$name")" = "$first"
    check "$name: video packets as they were" diff -q <(packets "$name.orig" v:0) <(packets "$name" v:0)
    check "$name: audio packets as they were" diff -q <(packets "$name.orig" a:0) <(packets "$name" a:0)
done <<'LIST'
cam.mov 0.11 10:59:57:23 -c:v libx264 -preset ultrafast -c:a pcm_s24le
cam.mp4 0 10:59:58:01 -c:v libx264 -preset ultrafast -c:a aac
cam.mxf 0 10:59:58:01 -c:v mpeg2video -c:a pcm_s16le
LIST
check "mov: a tmcd track" test "$(ffprobe -v error -show_entries stream=codec_tag_string -of csv=p=0 cam.mov | grep -c tmcd)" -eq 1

# No LTC: left alone, exit 1. A format that cannot be stamped: said, exit 2.
ff -f lavfi -i anullsrc=r=48000:cl=mono -t 2 -c:a pcm_s16le quiet.wav
cp quiet.wav quiet.orig
"$decode" --stamp quiet.wav 2>err.txt
check "no LTC: exit 1" test $? -eq 1
check "no LTC: said" grep -q 'quiet.wav: no LTC: left alone' err.txt
check "no LTC: untouched" cmp -s quiet.wav quiet.orig
ff -i ltc.wav -c:a flac take.flac
"$decode" --stamp take.flac 2>err.txt
check "flac: exit 2" test $? -eq 2
check "flac: said" grep -q 'take.flac: cannot stamp: only WAV, BWF, RF64, MOV, MP4 and MXF files can be stamped' err.txt

# Files that cannot be written stay whole: read-only, immutable, on a read-only or a full disk.
cp plain.orig ro.wav
chmod 444 ro.wav
"$decode" --stamp ro.wav 2>err.txt
check "read-only: exit 2" test $? -eq 2
check "read-only: said" grep -q 'ro.wav: is read-only: left alone' err.txt
check "read-only: untouched" cmp -s ro.wav plain.orig
cp plain.orig immutable.wav
if chattr +i immutable.wav 2>/dev/null; then
    "$decode" --stamp immutable.wav 2>err.txt
    check "immutable: exit 2" test $? -eq 2
    check "immutable: untouched" cmp -s immutable.wav plain.orig
    check "immutable: no temporary file left" test -z "$(ls -A | grep orvane-stamp)"
    chattr -i immutable.wav
else
    echo "SKIPPED: immutable files (chattr +i is not allowed here)"
fi
mkdir full
if mount -t tmpfs -o size=1200k tmpfs full 2>/dev/null; then
    mounted+=("$work/full")
    cp plain.orig full/take.wav  # 962 KB of 1200 KB: no room for a second copy
    cp full/take.wav full.orig
    "$decode" --stamp full/take.wav 2>err.txt
    check "full disk: exit 2" test $? -eq 2
    check "full disk: said" grep -q 'take.wav: cannot stamp: cannot write the new file: No space left on device; the file is as it was' err.txt
    check "full disk: untouched" cmp -s full/take.wav full.orig
    check "full disk: no temporary file left" test -z "$(ls -A full | grep orvane-stamp)"
    mount -o remount,ro full
    "$decode" --stamp full/take.wav 2>err.txt
    check "read-only disk: exit 2" test $? -eq 2
    check "read-only disk: untouched" cmp -s full/take.wav full.orig
else
    echo "SKIPPED: full and read-only disks (mounting a tmpfs is not allowed here)"
fi

# A run killed while it writes leaves the original whole and at most its temporary file, which
# the next run removes. The file is large enough that the new one is seen being written.
"$make_wav" long.wav 48000 25 60 channels=16:1 >/dev/null
cp long.wav long.orig
check "killed while writing" python3 - "$decode" <<'PY'
import os, signal, subprocess, sys, time
p = subprocess.Popen([sys.argv[1], '-c', '1', '--stamp', 'long.wav'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.time() + 60
while not os.path.exists('.long.wav.orvane-stamp') and p.poll() is None and time.time() < deadline:
    time.sleep(0.0005)
seen = os.path.exists('.long.wav.orvane-stamp')
p.send_signal(signal.SIGKILL)
p.wait()
sys.exit(0 if seen and p.returncode == -signal.SIGKILL else 1)
PY
check "killed: original whole" cmp -s long.wav long.orig
"$decode" -c 1 --stamp long.wav >/dev/null
check "after the kill: stamped" has long.wav "TimeReference $ref"
check "after the kill: no temporary file left" test -z "$(ls -A | grep orvane-stamp)"
check "after the kill: audio as it was" diff <(others long.orig) <(others long.wav)

# JSON lines for scripts.
cp plain.orig j.wav
"$decode" --json --stamp j.wav quiet.wav >out.json 2>/dev/null
check "json: one line a file" python3 -c '
import json, sys
lines = [json.loads(l)["stamp"] for l in open(sys.argv[1])]
sys.exit(0 if [(l["file"], l["result"]) for l in lines] == [("j.wav", "stamped"), ("quiet.wav", "no_ltc")] else 1)' out.json

check_summary
