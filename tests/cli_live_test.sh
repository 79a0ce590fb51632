#!/usr/bin/env bash
# orvane-decode's live mode against a private PulseAudio server playing LTC.
#   cli_live_test.sh ORVANE_DECODE MAKE_LTC_WAV
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/private_pulse.sh"
trap 'pulse_stop; rm -rf "$work"' EXIT
pulse_start 96000 || exit 1

"$decode" --list-devices >"$work/list" 2>&1
check "list devices" grep -q $'^1\tLTC_Input\tltcin$' "$work/list"

"$make_wav" "$work/ltc.wav" 96000 29.97 12 df
paplay --device=ltcsink "$work/ltc.wav" &
player=$!
"$decode" --device 1 --rate 96000 --seconds 7 --stats >"$work/frames" 2>"$work/status"
status=$?
kill "$player" 2>/dev/null
check "exit status" test "$status" -eq 0
check "open reported" grep -q '^status: AudioOpen() | True$' "$work/status"
check "start reported" grep -q '^status: DecodeStart() | True$' "$work/status"
check "decoding reported" grep -q '^status: Decode succeeded. | External$' "$work/status"
check "rate" grep -q '^rate: 29.97fps DF$' "$work/status"
check "stop reported last" bash -c "grep '^status' '$work/status' | tail -n 1 | grep -q '^status: DecodeStop() | True$'"
# The seconds count captured audio, however long the source takes to deliver its first block.
check "seven seconds of frames" test "$(grep -vc '^#' "$work/frames")" -ge 200
check "input level" grep -Eq '^# input peak level over [0-9]+ laps: min -3\.[0-9] dBFS, median -3\.[0-9] dBFS, max -3\.[0-9] dBFS; 0 laps clipped$' "$work/status"
# Consecutive drop-frame timecode: frames 00 and 01 are skipped at each minute but every tenth.
check "frames consecutive" awk '
    { split($1, t, /[:;]/); n = ((t[1] * 60 + t[2]) * 60 + t[3]) * 30 + t[4]
      if ($2 != "87654321" || $3 != "F" || substr($1, 9, 1) != ";") bad++
      if (seen && n != last + 1 && !(t[3] == 0 && t[4] == 2)) bad++
      last = n; seen++ }
    END { if (seen < 100 || bad) { print "frames " seen ", wrong " bad > "/dev/stderr"; exit 1 } }
' "$work/frames"

"$decode" --device 4 --seconds 1 >/dev/null 2>"$work/err"
check "missing slot" test $? -eq 2
check "missing slot reason" grep -q 'no capture device in slot 4 (1 listed' "$work/err"

pulse_stop
PULSE_SERVER=unix:$work/none "$decode" --list-devices >/dev/null 2>"$work/err"
check "no audio server" grep -q 'No device or Not plug-in.' "$work/err"

check_summary
