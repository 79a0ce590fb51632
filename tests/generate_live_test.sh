#!/usr/bin/env bash
# orvane-generate playing live on an audio output: a private PulseAudio server's null sink,
# whose monitor orvane-decode captures. Every frame follows the one before (none skipped or
# repeated, the output pulling its samples), at the time of day, with the clock flag set.
#   generate_live_test.sh ORVANE_GENERATE ORVANE_DECODE
set -u
source "$(dirname "$0")/check.sh"
generate=$(realpath "$1")
decode=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/private_pulse.sh"
trap '[ -n "${player:-}" ] && kill "$player" 2>/dev/null; pulse_stop; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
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
check_summary
