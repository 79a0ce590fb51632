#!/usr/bin/env bash
# orvane-decode as a user runs it: golden output on a committed recording, channel choice,
# JSON, and the error cases with their messages and exit statuses.
#   cli_test.sh ORVANE_DECODE MAKE_LTC_WAV DATA_DIR
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run EXPECTED_STATUS ARGS...: runs the decoder, keeping stdout, stderr and the status.
run() {
    local want=$1
    shift
    "$decode" "$@" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq "$want" ] || { echo "status $status, wanted $want: $*"; cat "$work/err"; return 1; }
}
err_has() { grep -qF -- "$1" "$work/err"; }
out_has() { grep -qF -- "$1" "$work/out"; }

# Golden output of the bundled recording (run from its folder so that the name matches).
check "golden output" bash -c "cd '$data' && '$decode' ltc-25fps-48k.flac | diff -u ltc-25fps-48k.expected.txt -"

# Channel choice: LTC on channel 2 of a stereo file, silence on channel 1.
"$make_wav" "$work/stereo.wav" 96000 29.97 4.5 df stereo
check "channel 2 decodes" run 0 --channel 2 "$work/stereo.wav"
check "channel 2 rate" out_has "rate 29.97fps DF, threshold"
check "channel 2 frames" test "$(grep -c '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9];[0-9][0-9] 87654321 F ' "$work/out")" -ge 130
check "channel 1 is silent" run 0 -c 1 "$work/stereo.wav"
check "channel 1 summary" out_has ": 0 frames, rate -, threshold 30"
check "require frames" run 1 --require-frames --channel=1 "$work/stereo.wav"

# Reverse play and JSON.
"$make_wav" "$work/reverse.wav" 48000 24 1 reverse
check "json" run 0 --json "$work/reverse.wav"
check "json frame" out_has '{"timecode":"10:59:58:23","user_bits":"87654321","direction":"reverse","drop_frame":0'
check "json summary" out_has '"frames":24,"rate":"-","threshold":'
check "json lines" test "$(grep -vc '^{.*}$' "$work/out")" -eq 0

# Errors: reason on standard error, status 2.
printf 'not audio at all\n' >"$work/notes.wav"
check "missing file" run 2 "$work/missing.wav"
check "missing file reason" err_has "missing.wav: No such file or directory"
check "not audio" run 2 "$work/notes.wav"
check "not audio reason" err_has "notes.wav: not an audio file"
check "no such channel" run 2 --channel 3 "$work/stereo.wav"
check "no such channel reason" err_has "no channel 3 (the file has 2 channels)"
check "bad channel" run 2 --channel x "$work/stereo.wav"
check "bad channel reason" err_has "invalid channel 'x'"
check "unknown option" run 2 --frobnicate "$work/stereo.wav"
check "unknown option reason" err_has "unknown option '--frobnicate'"
check "no file" run 2
check "no file reason" err_has "no input file"
check "good file after a bad one still decoded" run 2 "$work/missing.wav" "$work/reverse.wav"
check "good file output" out_has "reverse.wav: 24 frames"

# Help and version.
check "help" run 0 --help
check "help text" out_has "Usage: orvane-decode [OPTION]... FILE..."
check "version" run 0 --version
check "version text" out_has "orvane-decode 3.0.3"

check_summary
