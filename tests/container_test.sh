#!/usr/bin/env bash
# orvane-decode on camera and recorder files: LTC from libltc's encoder put into media containers
# by FFmpeg, read back through libavformat. The frames and their sample positions are those of
# the WAV the audio came from.
#   container_test.sh ORVANE_DECODE MAKE_LTC_WAV
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
video=(-f lavfi -i testsrc=size=320x240:rate=25)
# Frames as time, direction and positions, for comparing two listings.
listing() { "$decode" "$@" | awk '!/^#/ { print $1, $3, $4, $5 }'; }

"$make_wav" ltc.wav 48000 25 10 >/dev/null
listing ltc.wav >wav.txt
silence=(-f lavfi -i anullsrc=r=48000:cl=mono)

# container, its options: lossless audio lists every frame at the WAV's positions; lossy audio
# every frame, each within two samples of them (the codec's priming is taken off: AAC's through
# the edit list, Opus's through its pre-skip).
while read -r name lossless args; do
    # shellcheck disable=SC2086
    ff "${video[@]}" -i ltc.wav -t 10 $args "$name"
    listing "$name" >"$name.txt"
    check "$name: every frame" test "$(wc -l <"$name.txt")" -eq "$(wc -l <wav.txt)"
    if [ "$lossless" = lossless ]; then
        check "$name: the WAV's frames and positions" diff -q wav.txt "$name.txt"
    else
        check "$name: positions within two samples" awk '
            NR == FNR { first[FNR] = $3; next }
            { d = $3 - first[FNR]; if (d < -2 || d > 2) bad++ }
            END { exit bad > 0 }' wav.txt "$name.txt"
    fi
done <<'LIST'
cam.mov lossless -map 0:v -map 1:a -c:v libx264 -preset ultrafast -c:a pcm_s24le
cam.mp4 lossy -map 0:v -map 1:a -c:v libx264 -preset ultrafast -c:a aac -b:a 192k
cam.mkv lossless -map 0:v -map 1:a -c:v libx264 -preset ultrafast -c:a flac
cam.webm lossy -map 0:v -map 1:a -c:v libvpx -b:v 200k -c:a libopus -b:a 128k
cam.avi lossless -map 0:v -map 1:a -c:v mpeg4 -c:a pcm_s16le
cam.mxf lossless -map 0:v -map 1:a -c:v mpeg2video -c:a pcm_s24le
LIST

# Audio alone: an M4A, and an MXF OP-Atom file (one mono track).
ff -i ltc.wav -c:a aac -b:a 192k take.m4a
check "m4a: every frame" test "$(listing take.m4a | wc -l)" -eq "$(wc -l <wav.txt)"
ff -i ltc.wav -c:a pcm_s16le -f mxf_opatom atom.mxf
check "MXF OP-Atom: the WAV's frames" diff -q wav.txt <(listing atom.mxf)
# MPEG-TS with MP2 audio: every frame (MP2's decoder delay of 481 samples is not signalled in
# the stream, so the positions are that much late).
ff "${video[@]}" -i ltc.wav -t 10 -map 0:v -map 1:a -c:v mpeg2video -c:a mp2 cam.ts
check "mpeg-ts: every frame" test "$(listing cam.ts | wc -l)" -ge "$(($(wc -l <wav.txt) - 1))"

# Channels are numbered across the audio streams in stream order: video, a stereo stream
# (silence left, LTC right), a mono stream with LTC. Channel 2 is the stereo stream's right.
ff "${video[@]}" "${silence[@]}" -i ltc.wav -t 10 \
    -filter_complex '[1:a][2:a]join=inputs=2:channel_layout=stereo[st]' \
    -map 0:v -map '[st]' -map 2:a -c:v libx264 -preset ultrafast -c:a pcm_s16le multi.mov
check "channel 2 of three: the WAV's frames" diff -q wav.txt <(listing -c 2 multi.mov)
check "channel 1 has none" test "$(listing -c 1 multi.mov | wc -l)" -eq 0
"$decode" multi.mov >search.txt
check "search names channel and stream" grep -q '^# multi.mov: 250 frames, rate 25fps NDF, threshold 17, channel 2 (stream 1) (LTC also on channel 3)$' search.txt
"$decode" --report --json multi.mov >report.json
check "report JSON names the stream" python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["report"]
sys.exit(0 if (r["channel"], r["stream"], r["ltc_channels"]) == (2, 1, [2, 3]) else 1)' report.json
"$decode" -c 4 multi.mov >/dev/null 2>err.txt
check "no channel 4" grep -q 'no channel 4 (the file has 3 channels)' err.txt

# What the LTC says of each file: the time of its first sample in samples since midnight, the
# LTC frame at the first video frame, and the container's own timecode against it.
# (10:59:58:01 is frame 989951 of the day at 25 fps, 1920 samples each.)
report_field() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["report"].get(sys.argv[2], ""))' "$@"; }
ff "${video[@]}" -itsoffset 0.11 -i ltc.wav -t 9 -map 0:v -map 1:a -c:v libx264 -preset ultrafast \
    -c:a pcm_s24le -timecode 10:59:57:23 late.mov
"$decode" --report --json late.mov >late.json
check "time reference" test "$(report_field late.json ltc_time_reference)" = $((989951 * 1920))
# The audio starts 0.11 s after the video: the first video frame is 2.75 frames before the LTC's
# 10:59:58:01, nearest the start of 10:59:57:23, 480 samples after it.
check "video start timecode" test "$(report_field late.json video_start_timecode)" = 10:59:57:23
check "video offset" test "$(report_field late.json video_offset_samples)" = 480
check "timecode track agrees" python3 -c '
import json, sys
c = json.load(open(sys.argv[1]))["report"]["container_timecode"]
sys.exit(0 if c["from"] == "timecode track" and abs(c["offset_frames"] - 0.25) < 0.01 else 1)' late.json
ff "${video[@]}" -i ltc.wav -t 9 -map 0:v -map 1:a -c:v libx264 -preset ultrafast -c:a pcm_s16le \
    -timecode 10:59:58:05 wrong.mov
"$decode" --report wrong.mov >wrong.txt
check "timecode track differs" grep -q '^container timecode (timecode track) 10:59:58:05: the LTC at the first video frame is -4.00 frames from it: they differ$' wrong.txt

# Drift: LTC made at 47998 Hz in a file that says 48000 Hz runs 41.67 ppm fast on the file's
# clock; 29.97 drop frame at 48002 Hz runs 41.66 ppm slow. Five minutes each, within 1 ppm.
relabel() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
i = b.find(b'fmt ')
struct.pack_into('<II', b, i + 12, 48000, 96000)
open(sys.argv[2], 'wb').write(b)
PY
}
while read -r made fps df ppm; do
    "$make_wav" drift.wav "$made" "$fps" 300 ${df#-} >/dev/null
    relabel drift.wav drift48.wav
    "$decode" --report --json drift48.wav >drift.json
    check "drift $fps at $made Hz" python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))["report"]["drift_ppm"]
sys.exit(0 if abs(d - float(sys.argv[2])) < 1 else 1)' drift.json "$ppm"
done <<'LIST'
47998 25 - 41.67
48002 29.97 df -41.66
LIST

# A video without audio, and a file that is no media at all.
ff "${video[@]}" -t 1 -c:v libx264 -preset ultrafast silent.mov
"$decode" silent.mov >/dev/null 2>err.txt
check "no audio: exit 2" test $? -eq 2
check "no audio: said" grep -q 'silent.mov: no audio stream in the file' err.txt
echo "no media here" >notes.mov
"$decode" notes.mov >/dev/null 2>err.txt
check "not media: said" grep -q 'notes.mov: not an audio file libsndfile or libavformat can read' err.txt

# A file cut short: what was read is listed, and the cut is said (exit 2).
head -c 300000 cam.mkv >cut.mkv
"$decode" cut.mkv >cut.txt 2>err.txt
status=$?
check "cut file: frames before the cut" test "$(grep -vc '^#' cut.txt)" -gt 0
check "cut file: exit 2" test "$status" -eq 2
check "cut file: said" grep -q 'cut.mkv: the file ends early: its audio stops at' err.txt

check_summary
