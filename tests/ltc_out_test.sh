#!/usr/bin/env bash
# LTC out: the time read at a private PulseAudio server's input, sent on as LTC to a second null
# sink, its monitor recorded with parec and read back by libltc's decoder. The input has two
# dropouts; with jam sync the LTC sent runs on through them and past the input's end, every frame
# following the one before; a second capture of the output's monitor shows it on the input's time.
#   ltc_out_test.sh ORVANE_DECODE LIBLTC_READ MAKE_LTC_WAV
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
read_ltc=$(realpath "$2")
make_wav=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/private_pulse.sh"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; pulse_stop; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
pulse_start 48000 || exit 1
pactl load-module module-null-sink sink_name=ltcout rate=48000 >/dev/null
pactl load-module module-remap-source master=ltcout.monitor source_name=ltcoutin \
    source_properties=device.description=LTC_Out_Monitor >/dev/null

# An unknown output is said, and tried again.
"$decode" --device 1 --seconds 1 --ltc-out nosuch 2>"$work/err" >/dev/null
check "unknown output said" grep -q "outputs: LTC out: cannot play on nosuch (no audio output 'nosuch'); trying again every 3 s" "$work/err"

"$decode" --list-devices >"$work/devices"
out_slot=$(awk -F'\t' '$2 == "LTC_Out_Monitor" { print $1 }' "$work/devices")
check "output's monitor listed" test -n "$out_slot"

# 16 s of 25 fps LTC from 10:00:00:00 with half a second missing at 5 s and a second at 10 s.
"$make_wav" "$work/in.wav" 48000 25 16 start=10:00:00:00 volume=-6 silence=5:0.5 silence=10:1 \
    userbits=1A2B3C4D >/dev/null
parec --device=ltcout.monitor --file-format=wav --channels=1 --rate=48000 --format=float32le \
    "$work/out.wav" &
pids+=($!)
"$decode" --device 1 --seconds 24 --jam-sync --ltc-out ltcout --utc --json >"$work/in.json" \
    2>"$work/status" &
reader=$!
pids+=($reader)
"$decode" --device "${out_slot:-2}" --seconds 24 --utc --json >"$work/out.json" 2>/dev/null &
pids+=($!)
check "LTC out plays" wait_until 20 grep -q "outputs: LTC out: playing on Null Output (ltcout)" "$work/status"
timeout 60 paplay --device=ltcsink "$work/in.wav"
wait "$reader"
check "reader: exit 0" test $? -eq 0
wait "${pids[2]}"
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null
pids=()
"$read_ltc" "$work/out.wav" >"$work/out.txt"

check "LTC sent: every frame follows the one before, through the dropouts and past the end" \
    python3 - "$work/out.txt" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
def n(tc):
    return ((int(tc[0:2]) * 60 + int(tc[3:5])) * 60 + int(tc[6:8])) * 25 + int(tc[9:11])
times = [n(r[0]) for r in rows]
breaks = [(rows[i][0], rows[i + 1][0]) for i in range(len(rows) - 1) if times[i + 1] - times[i] != 1]
assert not breaks, breaks[:5]
start = n("10:00:00:00")
# From the first second (the frames before it decode, then a frame's lead) to past the input's
# end at 10:00:16:00: jam sync ran on.
assert times[0] <= start + 25, rows[0]
assert times[-1] >= start + 17 * 25, rows[-1]
assert all(r[1] == "1A2B3C4D" and r[3] == "F" for r in rows), "user bits, direction"
PY

check "LTC sent on the input's time: steady, within a tenth of a second" python3 - "$work/in.json" "$work/out.json" <<'PY'
import datetime, json, sys
def stamps(path):
    d = {}
    for line in open(path):
        r = json.loads(line)
        if "timecode" in r:
            u = datetime.datetime.fromisoformat(r["utc"].replace("Z", "+00:00")).timestamp()
            d.setdefault(r["timecode"], u)
    return d
inp, out = stamps(sys.argv[1]), stamps(sys.argv[2])
late = sorted((out[t] - inp[t]) * 1000 for t in inp if t in out)
assert len(late) >= 250, len(late)
median = late[len(late) // 2]
# Between the tenth and the ninetieth percentile: a loaded machine moves single stamps.
spread = late[len(late) * 9 // 10] - late[len(late) // 10]
print(f"LTC out after the input: median {median:.1f} ms, spread {spread:.1f} ms over {len(late)} frames")
assert abs(median) < 100 and spread < 40, (median, spread)
PY

# On JACK: the port LTC of a client Orvane on a dummy server, recorded by jack_rec.
if command -v jackd >/dev/null && command -v jack_rec >/dev/null; then
    export JACK_DEFAULT_SERVER=orvane-ltc-out-$$
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd=$!
    pids+=($jackd)
    check "jack server up" wait_until 10 jack_lsp
    "$decode" --device 1 --seconds 12 --ltc-out jack --json >/dev/null 2>"$work/jstatus" &
    reader=$!
    pids+=($reader)
    check "LTC out plays on JACK" wait_until 20 grep -q "outputs: LTC out: playing on JACK port Orvane:LTC" "$work/jstatus"
    timeout 60 paplay --device=ltcsink "$work/in.wav" &
    pids+=($!)
    # Recorded from the reader's lock on: a loaded machine took over a second to it, and the
    # recording's silence before it left too few frames before the input's first dropout (5 s).
    check "the reader locks" wait_until 20 grep -q "Decode succeeded" "$work/jstatus"
    timeout 30 jack_rec -f "$work/jack.wav" -d 6 Orvane:LTC >/dev/null 2>&1
    wait "$reader"
    kill "$jackd" 2>/dev/null
    wait "$jackd" 2>/dev/null
    "$read_ltc" "$work/jack.wav" >"$work/jack.txt"
    # One frame lost per cycle the server reports late for a client, as in generate_live_test.sh.
    check "JACK: frames follow the input's, none skipped or repeated" python3 - "$work/jack.txt" "$work/jackd.log" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1])]
xruns = open(sys.argv[2]).read().count("JackEngine::XRun")
def n(tc):
    return ((int(tc[0:2]) * 60 + int(tc[3:5])) * 60 + int(tc[6:8])) * 25 + int(tc[9:11])
assert len(rows) >= 50, len(rows)
times = [n(r[0]) for r in rows]
steps = [b - a for a, b in zip(times, times[1:])]
assert all(s in (1, 2) for s in steps), rows[:3]
assert steps.count(2) <= xruns, (steps.count(2), xruns)
assert all(r[1] == "1A2B3C4D" and r[0].startswith("10:00:") for r in rows), rows[0]
PY
else
    echo "SKIPPED: JACK (no jackd or jack_rec)"
fi
check_summary
