#!/usr/bin/env bash
# Records LTC with a second LTC signal played over it for a while, as it reaches a sound card's
# input: two players into one sink of a private PulseAudio server, its monitor recorded with
# parec. Signal A (01:07:56:12, user bits 0123ABCD) plays 16 s; 3 s in, signal B (14:22:10:05,
# FEDC0987) plays 6 s over it. (Mixes made sample by sample do not show what such a recording
# does to the reader.) The burst recordings in tests/data were made with it and then copied to
# FLAC.
#   record-burst.sh MAKE_LTC_WAV OUT.wav RATE FPS_A DB_A FPS_B DB_B [df]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/private_pulse.sh"
make_wav=$1 out=$2 rate=$3
work=$(mktemp -d)
trap 'pulse_stop; rm -rf "$work"' EXIT
pulse_start "$rate" >/dev/null
"$make_wav" "$work/a.wav" "$rate" "$4" 16 start=01:07:56:12 userbits=0123ABCD volume="$5" ${8:-}
"$make_wav" "$work/b.wav" "$rate" "$6" 6 start=14:22:10:05 userbits=FEDC0987 volume="$7"
parec --device=ltcsink.monitor --format=s16le --channels=1 --rate="$rate" --file-format=wav "$out" &
recorder=$!
paplay --device=ltcsink "$work/a.wav" &
player=$!
sleep 3
paplay --device=ltcsink "$work/b.wav"
wait "$player"
sleep 0.3
kill "$recorder"
wait "$recorder" 2>/dev/null || true
