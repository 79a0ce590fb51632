#!/usr/bin/env bash
# orvane-generate playing live on an audio output: a private PulseAudio server's null sink,
# whose monitor orvane-decode captures. Every frame follows the one before (none skipped or
# repeated, the output pulling its samples), at the time of day, with the clock flag set.
#   generate_live_test.sh ORVANE_GENERATE ORVANE_DECODE LIBLTC_READ
set -u
source "$(dirname "$0")/check.sh"
generate=$(realpath "$1")
decode=$(realpath "$2")
read_ltc=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/private_pulse.sh"
trap '[ -n "${player:-}" ] && kill "$player" 2>/dev/null; [ -n "${jackd_pid:-}" ] && kill "$jackd_pid" 2>/dev/null; pulse_stop; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
pulse_start 48000 || exit 1

"$generate" --list-devices >"$work/list"
check "outputs listed" grep -q $'^1\tNull Output\tltcsink$' "$work/list"
"$generate" --device nosuch --seconds 1 2>"$work/err"
check "unknown output said" grep -q "no audio output 'nosuch'" "$work/err"

# Twenty-five seconds played (loud enough for the flow check), eight captured once it flows.
"$generate" --device ltcsink --start now --utc --seconds 25 --level -3 &
player=$!
check "signal flowing" wait_until 10 pulse_signal_flowing
"$decode" --device 1 --seconds 8 --json >"$work/frames.json" 2>"$work/status"
check "captured" test $? -eq 0
check "every frame follows the one before" python3 - "$work/frames.json" <<'PY'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if '"timecode"' in l]
def n(tc):
    h, m, s, f = int(tc[0:2]), int(tc[3:5]), int(tc[6:8]), int(tc[9:11])
    return ((h * 60 + m) * 60 + s) * 25 + f
assert len(rows) >= 180, len(rows)
breaks = [(a["timecode"], b["timecode"]) for a, b in zip(rows, rows[1:]) if (n(b["timecode"]) - n(a["timecode"])) % (86400 * 25) != 1]
assert not breaks, breaks[:3]
assert all(r["bit58"] == 1 for r in rows), "clock flag"
PY
wait "$player"
check "player ended by itself" test $? -eq 0
player=

# The round trip from the null sink to its monitor, measured with LTC: said with its spread.
"$decode" --calibrate ltcsink --device 1 >"$work/calibration" 2>"$work/err"
check "calibration: exit 0" test $? -eq 0
check "calibration: round trip said" python3 - "$work/calibration" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r"round trip ([0-9.]+) ms \(spread ([0-9.]+) ms, min [0-9.-]+, max [0-9.-]+\) over ([0-9]+) frames", text)
assert m, text
assert 0 < float(m.group(1)) < 5000 and float(m.group(2)) < 50 and int(m.group(3)) >= 200, text
assert re.search(r"^--output-offset -?[0-9]+ ", text, re.M), text
PY
# With the round trip given as the output offset, the time sent sits on the input's clock: the
# frames captured near the UTC time their first samples arrived (on an idle machine within half
# a frame; on a loaded one the server's latency moves between the calibration and the run, by
# up to six and a half frames beside 15 busy loops), where without the offset they are 44 late.
trip=$(sed -n 's/^round trip \([0-9]*\).*/\1/p' "$work/calibration")
"$generate" --device ltcsink --start now --utc --seconds 14 --level -3 --output-offset "${trip:-0}" &
player=$!
check "signal flowing again" wait_until 10 pulse_signal_flowing
"$decode" --device 1 --seconds 6 --json >"$work/timed.json" 2>/dev/null
check "the time sent is the clock's" python3 - "$work/timed.json" <<'PY'
import datetime, json, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if '"timecode"' in l]
assert len(rows) >= 100, len(rows)
def frames(tc):
    return ((int(tc[0:2]) * 60 + int(tc[3:5])) * 60 + int(tc[6:8])) * 25 + int(tc[9:11])
offsets = []
for r in rows:
    u = datetime.datetime.fromisoformat(r["utc"].replace("Z", "+00:00"))
    at = (u.hour * 3600 + u.minute * 60 + u.second + u.microsecond / 1e6) * 25
    offsets.append((frames(r["timecode"]) - at + 43200 * 25) % (86400 * 25) - 43200 * 25)
offsets.sort()
# The time sent, as the median frame shows it; a loaded machine moves single stamps by a frame.
median = offsets[len(offsets) // 2]
assert abs(median) <= 10, (median, offsets[0], offsets[-1])
PY
wait "$player"
player=
"$decode" --calibrate nosuch --device 1 >/dev/null 2>"$work/err"
check "calibration on an output nobody hears: exit 2" test $? -eq 2

# JACK: the port Orvane:LTC on a dummy server, recorded by jack_rec and read back by libltc.
if command -v jackd >/dev/null && command -v jack_rec >/dev/null; then
    export JACK_DEFAULT_SERVER=orvane-test-$$ JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    check "jack server up" wait_until 10 jack_lsp
    "$generate" --jack --fps 25 --start 10:00:00:00 --seconds 8 &
    player=$!
    check "port Orvane:LTC" wait_until 10 bash -c "jack_lsp | grep -q '^Orvane:LTC$'"
    timeout 30 jack_rec -f "$work/jack.wav" -d 4 Orvane:LTC >/dev/null 2>&1
    check "recorded" test -s "$work/jack.wav"
    wait "$player"
    check "jack player ended by itself" test $? -eq 0
    player=
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    "$read_ltc" "$work/jack.wav" >"$work/jack.txt"
    # A cycle the server reports late for a client (an XRun in its log, ours or the recorder's:
    # on a loaded machine they run late together) loses that period's samples from the
    # recording, and a frame cut by it does not read: one missing frame is allowed per XRun, no
    # other gap, and never a repeat.
    check "jack: every frame follows the one before" python3 - "$work/jack.txt" "$work/jackd.log" <<'PY'
import sys
rows = [l.split()[0] for l in open(sys.argv[1])]
xruns = open(sys.argv[2]).read().count("JackEngine::XRun")
def n(tc):
    return ((int(tc[0:2]) * 60 + int(tc[3:5])) * 60 + int(tc[6:8])) * 25 + int(tc[9:11])
assert len(rows) >= 90, len(rows)
steps = [n(b) - n(a) for a, b in zip(rows, rows[1:])]
assert all(s in (1, 2) for s in steps), rows[:5]
assert steps.count(2) <= xruns, (steps.count(2), xruns)
assert rows[0].startswith("10:00:0"), rows[0]
PY
else
    echo "SKIPPED: JACK (no jackd or jack_rec)"
fi
check_summary
