#!/usr/bin/env bash
# orvane-decode as a user runs it: golden output on a committed recording, channel choice,
# JSON, and the error cases with their messages and exit statuses.
#   cli_test.sh ORVANE_DECODE MAKE_LTC_WAV DATA_DIR
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
data=$3
fuzz_seeds=$(dirname "$0")/fuzz/corpus/file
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

# Recordings of LTC with another LTC played over it for 6 s (from 3 s on): after the burst the
# reader reads every frame that libltc reads (its counts from 9.5 s on), and every frame listed
# is one of the two signals' (their hours and user bits, '?' where not confirmed), signal A's
# in order.
while read -r name after; do
    "$decode" "$data/$name" >"$work/burst" 2>&1
    check "$name: decoded" test $? -eq 0
    check "$name: frames after the burst" test \
        "$(awk '!/^#/ && $2 == "0123ABCD" && $4 >= 456000' "$work/burst" | wc -l)" -ge "$after"
    check "$name: only the two signals' frames" awk '
        function bits(want, i) {
            for (i = 1; i <= 8; i++) if (substr($2, i, 1) != "?" && substr($2, i, 1) != substr(want, i, 1)) return 0
            return 1
        }
        /^#/ { next }
        /^01:/ && bits("0123ABCD") { if ($1 <= last) bad++; last = $1; next }
        /^14:/ && bits("FEDC0987") { next }
        { bad++ }
        END { if (bad) { print bad " false frames" > "/dev/stderr"; exit 1 } }' "$work/burst"
done <<'LIST'
burst-25fps-over-25fps.flac 128
burst-louder-25fps-over-25fps.flac 128
burst-df-over-df.flac 153
LIST

# After a second of silence the first frame starts where the signal does (it was listed from
# sample 0), at two rates.
while read -r rate fps lead extra; do
    "$make_wav" "$work/lead.wav" "$rate" "$fps" 3 "lead=$lead" $extra
    first=$("$decode" "$work/lead.wav" | awk '!/^#/ { print $4; exit }')
    want=$(awk -v r="$rate" -v l="$lead" 'BEGIN { printf "%d", r * l }')
    check "first frame after ${lead} s of silence at $rate Hz $extra" \
        test "${first:-0}" -ge $((want - 2)) -a "${first:-0}" -le $((want + 2))
done <<'LIST'
48000 25 1
44100 29.97 0.5 df
LIST

# A file played 10 % fast (its header says 52800 Hz for LTC made at 48000): no rate, and the
# summary says the speed is off every standard rate; a short file keeps its own reason.
"$make_wav" "$work/fast.wav" 48000 25 8
printf '\x40\xce\x00\x00\x80\x9c\x01\x00' | dd of="$work/fast.wav" bs=1 seek=24 conv=notrunc 2>/dev/null
check "speed off: said" bash -c "'$decode' '$work/fast.wav' | tail -n 1 | grep -q 'rate - (the frames run at 27.50 fps, -8.2 % off 29.97 fps: the speed is off every standard rate)'"
"$make_wav" "$work/short.wav" 48000 25 2
check "short file: said" bash -c "'$decode' '$work/short.wav' | tail -n 1 | grep -q 'an estimate takes 3.75 s of steady signal'"

# A gap of silence in the signal, 24 frames long, the timecode running on: the first frame after
# it is read (the signal came back at the level the reader held before the gap, and its first
# cell, with the first frame, was lost).
"$make_wav" "$work/gap.wav" 48000 25 6 silence=2.48:0.96
"$decode" --report "$work/gap.wav" >"$work/gap.txt"
check "gap: 24 frames missing" grep -Eq '^  dropout at sample [0-9]+: 11:00:00:12 -> 11:00:01:12 \(24 frames missing\)$' "$work/gap.txt"
check "gap: the frames either side" test "$("$decode" "$work/gap.wav" | grep -vc '^#')" -eq 126
# Played in reverse the last cell before the gap is bit 0, which completes its frame: the silence
# ends it, as no level held on into the silence.
"$make_wav" "$work/gap.wav" 48000 25 6 reverse silence=2.48:0.96
"$decode" --report "$work/gap.wav" >"$work/gap.txt"
check "reversed gap: 24 frames missing" grep -Eq '^  dropout at sample [0-9]+: 11:00:01:14 -> 11:00:00:14 \(24 frames missing\)$' "$work/gap.txt"
check "reversed gap: the frames either side" test "$("$decode" "$work/gap.wav" | grep -vc '^#')" -eq 126

# Low sampling rates: clean libltc signals read whole (20 s; at most three frames lost at the
# start), made at the rate and resampled to it from 48000 Hz by FFmpeg. Where a cell is four to
# six samples the halves and the whole cells lie a sample or two apart; at 4000 Hz and 25 fps,
# and 4800 Hz and 30 fps, a half cell is a single sample.
"$make_wav" "$work/low-48000-24.wav" 48000 24 20
"$make_wav" "$work/low-48000-25.wav" 48000 25 20
"$make_wav" "$work/low-48000-29.97.wav" 48000 29.97 20
"$make_wav" "$work/low-48000-30.wav" 48000 30 20
while read -r rate fps made frames; do
    if [ "$made" = made ]; then
        "$make_wav" "$work/low.wav" "$rate" "$fps" 20
    else
        ffmpeg -nostdin -loglevel error -y -i "$work/low-48000-$fps.wav" -ar "$rate" "$work/low.wav"
    fi
    check "$rate Hz $fps fps ($made)" test "$("$decode" "$work/low.wav" | grep -vc '^#')" -ge "$frames"
done <<'LIST'
6000 25 made 497
8000 24 made 477
8000 25 made 497
8000 29.97 made 596
8000 30 made 597
9600 25 made 497
9600 29.97 made 596
9600 30 made 597
11025 24 made 477
11025 25 made 497
11025 29.97 made 596
11025 30 made 597
12000 29.97 made 597
16000 30 made 597
8000 24 resampled 477
8000 30 resampled 597
9600 25 resampled 497
9600 29.97 resampled 596
11025 24 resampled 477
11025 30 resampled 597
12000 29.97 resampled 597
16000 30 resampled 597
LIST
# Fed each sample twice below 6000 Hz, the frames are still placed at the input's samples: a
# 25 fps frame at 4000 Hz is 160 samples, and its 64 bits before the sync word 128.
"$make_wav" "$work/low.wav" 4000 25 4
check "4000 Hz: frames at the input's samples" \
    test "$("$decode" "$work/low.wav" | sed -n 2p)" = "10:59:58:02 87654321 F 160 287"

# The channel search passes program audio by without decoding it, and still finds LTC whole
# where it starts 90 s into a track after program audio (a stereo file of pink noise beside 90 s
# of brown noise and then 10 s of LTC), frame for frame as when that channel is asked for.
"$make_wav" "$work/late-ltc.wav" 48000 25 10 >/dev/null
ffmpeg -nostdin -loglevel error -y -f lavfi -i "anoisesrc=c=pink:a=0.2:d=100:r=48000" \
    -f lavfi -i "anoisesrc=c=brown:a=0.3:d=90:r=48000" -i "$work/late-ltc.wav" \
    -filter_complex '[1][2]concat=n=2:v=0:a=1[late];[0][late]amerge=inputs=2' -t 100 \
    -c:a pcm_s16le "$work/late.wav"
check "late LTC: the search finds it" bash -c "'$decode' '$work/late.wav' | tail -n 1 | grep -q ', rate 25fps NDF, threshold 17, channel 2$'"
check "late LTC: as channel 2 alone" test "$("$decode" "$work/late.wav" | grep -v '^#' | md5sum)" = "$("$decode" -c 2 "$work/late.wav" | grep -v '^#' | md5sum)"

# JSON is valid UTF-8 whatever the file's name (read by Python's own parser): a byte that is
# not UTF-8 is U+FFFD in "file", and "file_bytes" holds the name's bytes in hex.
bad_name="$work/take$(printf '\xff')1.wav"
"$make_wav" "$bad_name" 48000 25 2
for mode in --json "--report --json" "--report --json --frames"; do
    # shellcheck disable=SC2086
    "$decode" $mode "$bad_name" >"$work/bad-name.json"
    check "JSON of a name not UTF-8 ($mode)" python3 -c '
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
last = json.loads(lines[-1])
top = last.get("summary") or last.get("report")
assert top["file"].endswith("take\ufffd1.wav"), top["file"]
assert bytes.fromhex(top["file_bytes"]).endswith(b"take\xff1.wav")
for line in lines:
    json.loads(line)' "$work/bad-name.json"
done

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
# Every frame's level, also of the frames told after a read of the file ends (every 262144
# samples here): the levels of a frame's samples must still be kept then.
"$make_wav" "$work/long.wav" 48000 25 12
check "json levels" run 0 --json "$work/long.wav"
check "json levels kept" test "$(grep -o '"level_dbfs":[^,}]*' "$work/out" | sort | uniq -c | wc -l)" -eq 1
check "json levels all" test "$(grep -c '"level_dbfs":-3.1' "$work/out")" -ge 295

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
check "channel 0" run 2 --channel 0 "$data/ltc-25fps-48k.flac"
check "channel 0 reason" err_has "invalid channel '0': expected a whole number, 1 or more"
# The timecode outputs: their addresses and offset checked before anything runs, and refused
# with files.
flac=$data/ltc-25fps-48k.flac
while IFS='|' read -r name args reason; do
    # shellcheck disable=SC2086
    check "outputs: $name" run 2 $args
    check "outputs: $name reason" err_has "$reason"
done <<CASES
with files|--artnet 127.0.0.1 $flac|--mtc, --artnet, --osc, --ltc-out, --output-offset, --jam-sync and --utc go with --device, not with files
utc with files|--utc $flac|go with --device, not with files
osc without port|--device 1 --osc 127.0.0.1|--osc: '127.0.0.1': give the port as HOST:PORT
port out of range|--device 1 --artnet 127.0.0.1:70000|the port must be a number from 1 to 65535
port missing|--device 1 --osc 127.0.0.1:|the port is missing
host missing|--device 1 --osc :9000|the host is missing
host unresolved|--device 1 --osc no-such-host.invalid:9000|'no-such-host.invalid' does not resolve
bad backend|--device 1 --mtc=coreaudio|invalid MIDI backend 'coreaudio': expected alsa or jack
backend as a word|--device 1 --mtc jack|--mtc takes its backend joined to it: --mtc=jack
offset too large|--device 1 --artnet 127.0.0.1 --output-offset 1500|expected whole milliseconds from -1000 to 1000
offset not a number|--device 1 --output-offset soon|invalid output offset 'soon'
CASES
check "unknown option" run 2 --frobnicate "$work/stereo.wav"
check "unknown option reason" err_has "unknown option '--frobnicate'"
check "no file" run 2
check "no file reason" err_has "no input file"
check "good file after a bad one still decoded" run 2 "$work/missing.wav" "$work/reverse.wav"
check "good file output" out_has "reverse.wav: 24 frames"

# Unusual and hostile input. Every sample format decodes like 16 bits; headers cannot make the
# decoder allocate without bound; short files, write errors and bad options end with a reason.
"$make_wav" "$work/pcm16.wav" 48000 25 4
for format in float double pcm24; do "$make_wav" "$work/$format.wav" 48000 25 4 "$format"; done
"$make_wav" "$work/ltc.flac" 48000 25 4
# wav_header RATE CHANNELS DATA_BYTES [FILE_BYTES]: a 16-bit PCM WAV whose header says so.
wav_header() {
    perl -e 'my ($rate, $ch, $data, $have) = @ARGV; $have = $data if $have eq "";
             print pack("A4VA4A4VvvVVvvA4V", "RIFF", 36 + $data, "WAVE", "fmt ", 16, 1, $ch,
                        $rate, $rate * 2 * $ch, 2 * $ch, 16, "data", $data), "\0" x $have' "$@"
}
wav_header 2147483647 1 1000 >"$work/huge-rate.wav"
wav_header 2147483647 1024 1024 >"$work/huge-rate-channels.wav"
wav_header 48000 1024 20480 >"$work/1024-channels.wav"
wav_header 1000 1 1000 >"$work/low-rate.wav"
head -c 100000 "$work/pcm16.wav" >"$work/truncated.wav"
cp "$work/pcm16.wav" "$work/long-data.wav"
printf '\xff\xff\x0f\x00' | dd of="$work/long-data.wav" bs=1 seek=40 conv=notrunc 2>/dev/null
cp "$work/ltc.flac" "$work/corrupt.flac"
head -c 400 /dev/urandom | dd of="$work/corrupt.flac" bs=1 seek=40000 conv=notrunc 2>/dev/null
head -c 60000 "$work/ltc.flac" >"$work/cut.flac"
newline_name="$work/two
lines.wav"
cp "$work/pcm16.wav" "$newline_name"
"$decode" "$work/pcm16.wav" | grep -v '^#' >"$work/pcm16.frames"

# status | arguments (tab-separated) | text on stderr, or on stdout after "out:"
cases=(
    "0|$work/float.wav|out:float.wav: 100 frames"
    "0|$work/double.wav|out:double.wav: 100 frames"
    "0|$work/pcm24.wav|out:pcm24.wav: 100 frames"
    "2|$work/huge-rate.wav|sampling rate 2147483647 Hz is outside the 3200 to 192000 Hz"
    "2|$work/huge-rate-channels.wav|sampling rate 2147483647 Hz is outside"
    "0|$work/1024-channels.wav|out:1024-channels.wav: 0 frames"
    "2|$work/low-rate.wav|sampling rate 1000 Hz is outside"
    "2|$work/truncated.wav|truncated: the data chunk declares 384960 bytes but the file holds 99956 (74.0% missing)"
    "2|$work/long-data.wav|truncated: the data chunk declares 1048575 bytes"
    "2|$work/corrupt.flac|samples ("
    "2|$work/cut.flac|read 73728 of 192480 samples (61.7% missing)"
    "2|-|-: reading standard input is not supported"
    "2|--seconds	inf	--device	1|expected a number of seconds from 0.001 to 2000000"
    "2|--seconds	2000001	--device	1|expected a number of seconds from 0.001 to 2000000"
    "2|--seconds	nan	--device	1|expected a number of seconds"
    "2|--seconds	0	--device	1|expected a number of seconds"
    "2|--rate	96000	$work/pcm16.wav|--rate, --seconds and --stats go with --device"
    "2|--seconds	5	$work/pcm16.wav|--rate, --seconds and --stats go with --device"
    "2|--stats	$work/pcm16.wav|--rate, --seconds and --stats go with --device"
)
# check_cases CASE...: each case "status|arguments (tab-separated)|text", as above.
check_cases() {
    local case want args text argv
    for case in "$@"; do
        IFS='|' read -r want args text <<<"$case"
        IFS=$'\t' read -r -a argv <<<"$args"
        check "$args: status" run "$want" "${argv[@]}"
        if [[ $text == out:* ]]; then
            check "$args: output $text" out_has "${text#out:}"
        else
            check "$args: message" err_has "$text"
        fi
    done
}
check_cases "${cases[@]}"
# A float file gives the very frames of the 16-bit file.
for format in float double pcm24; do
    check "$format frames equal 16-bit" bash -c \
        "'$decode' '$work/$format.wav' | grep -v '^#' | cmp -s - '$work/pcm16.frames'"
done
# Without --channel every channel of a multichannel file is searched: the LTC channel is found,
# read as well as when it is named, and named in the summary with any other carrying LTC.
"$make_wav" "$work/ch8.wav" 48000 25 4 channels=8:5
"$make_wav" "$work/ch8-two.wav" 48000 25 4 channels=8:2,5
# A channel asked for without LTC: where the LTC is, said.
check "no LTC on the channel asked for: where it is said" bash -c \
    "'$decode' -c 1 '$work/ch8.wav' 2>&1 >/dev/null | grep -qx 'orvane-decode: .*ch8.wav: no LTC on channel 1; LTC on channel 5'"
check "search: status" run 0 "$work/ch8.wav"
check "search: channel named" out_has "ch8.wav: 100 frames, rate 25fps NDF, threshold 17, channel 5"
check "search: frames as --channel 5" bash -c \
    "diff <('$decode' '$work/ch8.wav' | grep -v '^#') <('$decode' --channel 5 '$work/ch8.wav' | grep -v '^#')"
check "search: frames as the mono file's" bash -c \
    "'$decode' '$work/ch8.wav' | grep -v '^#' | cmp -s - '$work/pcm16.frames'"
# The usual forms of options: joined, with '=', as a word, bundled flags, and '--' before a
# file whose name begins with '-'; all give the frames of --channel 5.
cp "$work/ch8.wav" "$work/-ch8.wav"
"$decode" --json --channel 5 "$work/ch8.wav" | grep -v '"summary"' >"$work/ch5.json"
for form in "-c5" "-c 5" "--channel=5" "--channel 5" "-jc5" "-jc 5" "-j -c5"; do
    # shellcheck disable=SC2086
    check "option form $form" bash -c "cd '$work' && '$decode' $( [[ $form == -j* ]] || echo --json) \
        $form -- -ch8.wav | grep -v '\"summary\"' | cmp -s - ch5.json"
done
check "bundled unknown flag" run 2 -jq "$work/ch8.wav"
check "bundled unknown flag reason" err_has "unknown option '-q'"
check "search: two channels" run 0 "$work/ch8-two.wav"
check "search: both named" out_has "channel 2 (LTC also on channel 5)"
check "search: json" run 0 --json "$work/ch8-two.wav"
check "search: json channels" out_has '"channel":2,"ltc_channels":[2,5]'
# A channel silent until its LTC starts (its silence decoded late, in the same pieces), and a
# file silent throughout (no channel decoded during the read): as when the channel is named.
"$make_wav" "$work/lead.wav" 48000 25 4 channels=6:4 lead=2.3 float
"$make_wav" "$work/silent4.wav" 44100 25 3 channels=4
check "search: late LTC as --channel 4" bash -c \
    "diff <('$decode' '$work/lead.wav' | sed 's/, channel 4\$//') <('$decode' -c 4 '$work/lead.wav')"
check "search: silent file as --channel 1" bash -c \
    "diff <('$decode' '$work/silent4.wav' | sed 's/, channel 1\$//') <('$decode' -c 1 '$work/silent4.wav')"
check "--channel keeps its line" run 0 --channel 5 "$work/ch8.wav"
check "--channel names no channel" bash -c "! grep -q ', channel' '$work/out'"
# The continuity report: in place of the frames, the channel searched for, and the file's own
# timestamp against its LTC (TimeReference two frames before the LTC, 25 fps and 29.97 DF).
check "report: status" run 0 --report "$work/ch8.wav"
check "report: channel" out_has "channel 5, 48000 Hz"
check "report: segment" out_has "10:59:58:01 - 11:00:02:00"
check "report: no frame lines" bash -c "! grep -q ' 87654321 F ' '$work/out'"
check "report with frames" run 0 --report --frames "$work/ch8.wav"
check "report with frames: lines" test "$(grep -c ' 87654321 F ' "$work/out")" -eq 100
# A segment starts where its first frame starts, as that frame's own line says; in JSON too.
first_start=$(grep ' 87654321 F ' "$work/out" | head -n 1 | awk '{ print $4 }')
check "report: segment starts with its first frame" out_has "10:59:58:01 - 11:00:02:00  samples $first_start - "
check "report json: segment starts with its first frame" run 0 --report --json "$work/ch8.wav"
check "report json: first_sample" out_has "\"first_sample\":$first_start,"
# The other channels carrying LTC, as the summary names them.
check "report: both named" run 0 --report "$work/ch8-two.wav"
check "report: LTC also on" out_has "channel 2 (LTC also on channel 5), 48000 Hz"
check "report json: both named" run 0 --report --json "$work/ch8-two.wav"
check "report json: ltc_channels" out_has '"channel":2,"ltc_channels":[2,5],'
# Under the 3.75 s a rate estimate takes, the summary says why it has no rate; the report
# measures one from the frames' positions.
"$make_wav" "$work/df2.wav" 48000 29.97 2 df
check "short file: status" run 0 "$work/df2.wav"
check "short file: why no rate" out_has "rate - (an estimate takes 3.75 s of steady signal), threshold"
check "short file json" run 0 --json "$work/df2.wav"
check "short file json: note" out_has '"rate":"-",'
check "short file json: why" out_has '"rate_note":"an estimate takes 3.75 s of steady signal"}}'
check "short file report" run 0 --report "$work/df2.wav"
check "short file report: rate" out_has "frame rate 29.970 DF"
"$make_wav" "$work/bext25.wav" 48000 25 4 bext=1900702080
"$make_wav" "$work/bextdf.wav" 48000 29.97 4 df bext=1900700402
"$make_wav" "$work/bext-late.wav" 48000 25 4 bext=99999999999
# iXML: a rate and flag that do not match the LTC are metadata events; a chunk that is not XML
# is named and the frames still decoded.
"$make_wav" "$work/ixml.wav" 48000 25 2 'ixml=<BWFXML><SPEED><TIMECODE_RATE>30000/1001</TIMECODE_RATE><TIMECODE_FLAG>DF</TIMECODE_FLAG></SPEED></BWFXML>'
"$make_wav" "$work/ixml-ok.wav" 48000 25 2 'ixml=<BWFXML><SPEED><TIMECODE_RATE>25/1</TIMECODE_RATE><TIMECODE_FLAG>NDF</TIMECODE_FLAG></SPEED></BWFXML>'
"$make_wav" "$work/ixml-bad.wav" 48000 25 2 'ixml=<BWFXML><SPEED'
report_cases=(
    "0|--report	--json	$work/bext25.wav|out:\"bwf\":{\"time_reference\":1900702080,\"timecode\":\"10:59:57:24\",\"offset_frames\":2.0,\"offset_ms\":80.0}"
    "0|--report	--json	$work/bext25.wav|out:\"report\":{\"file\":"
    "0|--report	$work/bextdf.wav|out:file timestamp (bext) 10:59:57;29: the LTC at sample 0 is +2.00 frames"
    "0|--report	$work/bext-late.wav|out:not compared: TimeReference 99999999999 is past a day"
    "0|--report	$fuzz_seeds/bext-short.wav|out:not compared: the bext chunk is too short to read"
    "0|--report	$work/ixml.wav|out:metadata at sample 0: TIMECODE_RATE 30000/1001 -> measured 25.000"
    "0|--report	$work/ixml.wav|out:metadata at sample 0: TIMECODE_FLAG DF -> measured NDF"
    "0|--report	$work/ixml-ok.wav|out:events 0"
    "0|--report	$work/ixml-bad.wav|out:iXML: not compared: the iXML chunk is not XML"
    "0|--report	$work/ixml-bad.wav|out:50 frames"
)
check_cases "${report_cases[@]}"
# Frames read before the end of a short file are printed.
run 2 "$work/truncated.wav"
check "truncated file's frames printed" test "$(grep -c ' F ' "$work/out")" -ge 20
# A newline in a file name is escaped, so the summary stays one line.
check "newline in a name" run 0 "$newline_name"
check "newline escaped" out_has "# $work/two\nlines.wav: 100 frames"
# Output that cannot be written ends with a reason and status 2; a closed pipe ends the decoder
# by SIGPIPE, as it does other tools.
"$decode" "$work/pcm16.wav" >/dev/full 2>"$work/err"
check "/dev/full status" test $? -eq 2
check "/dev/full message" err_has "write error: No space left on device"
"$make_wav" "$work/long.wav" 48000 25 600
# A file longer than a minute shows its progress on a terminal's standard error, and nothing
# on a redirected one.
check "progress on a terminal" bash -c \
    "script -qec \"'$decode' '$work/long.wav' >/dev/null\" /dev/null | tr '\\r' '\\n' | grep -q 'long.wav: 50 %'"
check "no progress off a terminal" bash -c "'$decode' '$work/long.wav' 2>&1 >/dev/null | wc -c | grep -qx 0"
"$decode" "$work/long.wav" 2>"$work/err" | head -n 1 >/dev/null
check "closed pipe" test "${PIPESTATUS[0]}" -eq 141
# Peak memory stays small whatever the header says.
for f in huge-rate-channels 1024-channels long; do
    /usr/bin/time -f '%M' -o "$work/rss" "$decode" "$work/$f.wav" >/dev/null 2>&1
    check "$f: peak memory under 64 MB" test "$(tail -n 1 "$work/rss")" -lt 65536
done

# Help and version.
check "help" run 0 --help
check "help text" out_has "Usage: orvane-decode [OPTION]... FILE..."
check "version" run 0 --version
check "version text" out_has "orvane-decode 3.0.3"

check_summary
