#!/usr/bin/env bash
# orvane-generate writing files, read back by libltc's decoder (libltc-read): every frame in
# order at every rate and sampling rate, across drop-frame minutes and midnight, in reverse,
# with user bits and the date; the waveform measured on the samples (level, DC, rise time) and
# the polarity bit in every frame.
#   generate_test.sh ORVANE_GENERATE LIBLTC_READ ORVANE_DECODE
set -u
source "$(dirname "$0")/check.sh"
generate=$(realpath "$1")
read_ltc=$(realpath "$2")
decode=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# in_order FILE FPS DF DIRECTION: every frame libltc read is the one after (or, in reverse, before)
# the one before it, drop-frame numbers skipped as they should be, round midnight.
in_order() {
    python3 - "$@" <<'PY'
import sys
path, fps, df, direction = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "df", sys.argv[4]
def number(t):
    h, m, s, f = int(t[0:2]), int(t[3:5]), int(t[6:8]), int(t[9:11])
    n = ((h * 60 + m) * 60 + s) * fps + f
    if df:
        minutes = h * 60 + m
        n -= 2 * (minutes - minutes // 10)
    return n
day = (24 * 3600 * fps) - (2 * (1440 - 144) if df else 0)
rows = [l.split() for l in open(path)]
if not rows:
    sys.exit("no frames")
step = 1 if direction == "F" else -1
for a, b in zip(rows, rows[1:]):
    if (number(b[0]) - number(a[0])) % day != step % day:
        sys.exit("not in order: %s then %s" % (a[0], b[0]))
    if b[3] != direction:
        sys.exit("direction %s at %s" % (b[3], b[0]))
    if (b[0][8] == ";") != df:
        sys.exit("separator at " + b[0])
print(len(rows))
PY
}

# Every rate and sampling rate: as many frames as written, libltc missing at most the last (and
# at 8000 Hz, where it needs a frame to find the cells, the first: `first` is the one it reads
# first).
while read -r fps df rate start frames first; do
    flag=()
    [ "$df" = df ] && flag=(--df)
    "$generate" --out g.wav --rate "$rate" --fps "$fps" "${flag[@]}" --start "$start" --frames "$frames"
    check "$fps $df at $rate Hz: written" test $? -eq 0
    "$read_ltc" g.wav >g.txt
    nominal=$(python3 -c "import math; print(math.ceil($fps))")
    read_count=$(in_order g.txt "$nominal" "$df" F)
    check "$fps $df at $rate Hz: in order" test -n "$read_count"
    missed=0
    [ "$first" != "$start" ] && missed=1
    check "$fps $df at $rate Hz: every frame" test "${read_count:-0}" -ge $((frames - 1 - missed))
    check "$fps $df at $rate Hz: the first" test "$(head -n 1 g.txt | cut -d' ' -f1)" = "$first"
done <<'LIST'
23.976 - 48000 10:00:00:00 240 10:00:00:00
24 - 44100 00:59:59:12 240 00:59:59:12
25 - 48000 23:59:58:00 250 23:59:58:00
29.97 df 48000 00:00:59;20 300 00:00:59;20
29.97 df 96000 00:09:59;00 300 00:09:59;00
29.97 - 8000 01:02:03:04 300 01:02:03:05
30 df 192000 23:59:59;10 90 23:59:59;10
30 - 22050 12:00:00:00 300 12:00:00:00
LIST

# Reverse play: the time counts down, libltc reads it as reverse.
"$generate" --out r.wav --fps 25 --start 10:00:01:00 --frames 100 --reverse
"$read_ltc" r.wav >r.txt
check "reverse: in order, counting down" test "$(in_order r.txt 25 - R)" -ge 99
check "reverse: the first" test "$(head -n 1 r.txt | cut -d' ' -f1)" = "10:00:01:00"

# User bits, group 8 leftmost as the decoders show them; our own decoder reads them too.
"$generate" --out u.wav --fps 30 --frames 60 --userbits 1A2B3C4D
"$read_ltc" u.wav >u.txt
check "user bits: libltc" test "$(cut -d' ' -f2 u.txt | sort -u)" = 1A2B3C4D
check "user bits: ours" test "$("$decode" u.wav | grep -v '^#' | cut -d' ' -f2 | sort -u)" = 1A2B3C4D

# The date and time zone (SMPTE 309M), in UTC: today's date as libltc reads it.
"$generate" --out d.wav --fps 25 --frames 50 --date --utc --start now
"$read_ltc" d.wav >d.txt
today=$(date -u +%y-%m-%d)
check "date: libltc reads it" test "$(cut -d' ' -f6,7 d.txt | sort -u | head -n 1)" = "$today +0000"
TZ=Asia/Kolkata "$generate" --out z.wav --fps 25 --frames 50 --date
"$read_ltc" z.wav >z.txt
check "date: a half-hour zone" test "$(cut -d' ' -f7 z.txt | sort -u)" = "+0530"

# Every frame holds an even number of zeros (the polarity bit), at 25 fps (bit 59) and 30 (27).
for fps in 25 30; do
    "$generate" --out p.wav --fps "$fps" --frames 200 --userbits 00000001
    "$read_ltc" p.wav >p.txt
    check "polarity at $fps fps" python3 -c '
import sys
sys.exit(0 if all(int(l.split()[4]) % 2 == 0 for l in open(sys.argv[1])) else 1)' p.txt
done

# The waveform: peak at the level asked, no DC, rise time from 10 to 90 % within 40 +/- 10 us,
# and another rise time when asked for.
for rise in 40 25; do
    "$generate" --out w.wav --rate 192000 --fps 25 --frames 25 --level -18 --format f32 --rise "$rise"
    check "waveform, rise $rise us" python3 - w.wav "$rise" <<'PY'
import struct, sys, wave
w = open(sys.argv[1], 'rb').read()
i = w.find(b'data')
n = struct.unpack('<I', w[i + 4:i + 8])[0] // 4
x = struct.unpack('<%df' % n, w[i + 8:i + 8 + 4 * n])
rate, rise = 192000, float(sys.argv[2])
peak = max(abs(v) for v in x)
assert abs(20 * __import__('math').log10(peak) + 18) < 0.1, peak
assert abs(sum(x) / len(x)) < 0.01 * peak, sum(x) / len(x)
# 10 % to 90 % of each rising edge between the levels.
lo, hi = -0.8 * peak, 0.8 * peak
times, k = [], 1
while k < len(x):
    if x[k - 1] < lo <= x[k]:
        a = k - 1 + (lo - x[k - 1]) / (x[k] - x[k - 1])
        j = k
        while j < len(x) and x[j] < hi:
            j += 1
        if j < len(x):
            b = j - 1 + (hi - x[j - 1]) / (x[j] - x[j - 1])
            times.append((b - a) / rate * 1e6)
        k = j
    k += 1
times.sort()
median = times[len(times) // 2]
assert abs(median - rise) < 5 and rise - 10 <= median <= rise + 10, median
PY
done

# Errors: usage and a folder that cannot be written.
"$generate" --out x.wav --fps 24 --df --frames 10 2>err.txt
check "--df at 24 fps refused" grep -q -- '--df goes with 29.97 and 30 fps only' err.txt
"$generate" --out x.wav --fps 25 --start 10:00:00:30 --frames 10 2>err.txt
check "a start beyond the rate refused" grep -q 'is not a time of 25 fps' err.txt
"$generate" --out nowhere/x.wav --frames 10 2>err.txt
check "unwritable: exit 2" test $? -eq 2

check_summary
