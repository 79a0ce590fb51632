#!/usr/bin/env bash
# orvane-decode's live mode against a private PulseAudio server playing LTC.
#   cli_live_test.sh ORVANE_DECODE MAKE_LTC_WAV UDP_DUMP
set -u
source "$(dirname "$0")/check.sh"
decode=$(realpath "$1")
make_wav=$(realpath "$2")
udp_dump=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/private_pulse.sh"
trap '[ -n "${jackd_pid:-}" ] && kill "$jackd_pid" 2>/dev/null; pulse_stop; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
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

# MTC (from a JACK server with the dummy driver, recorded by jack_midi_dump), Art-Net and OSC
# (on 127.0.0.1) from one live capture, with UTC stamps on the JSON lines.
"$make_wav" "$work/ltc25.wav" 96000 25 12
artnet_port=$((20000 + RANDOM % 20000))
osc_port=$((artnet_port + 1))
mtc=()
if command -v jackd >/dev/null && command -v jack_midi_dump >/dev/null; then
    # One name for every run: JACK keeps at most eight servers in its registry, and a server the
    # test did not get to stop leaves its entry, which a server of the same name takes over.
    export JACK_DEFAULT_SERVER=orvane-test
    export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    wait_until 10 jack_lsp
    stdbuf -oL jack_midi_dump -a >"$work/mtc" 2>&1 &
    dump_pid=$!
    wait_until 10 bash -c "jack_lsp | grep -q '^midi-monitor:input$'"
    mtc=(--mtc=jack)
else
    echo "outputs: no jackd or jack_midi_dump, MTC not tested" >&2
fi
"$udp_dump" "$artnet_port" >"$work/artnet" &
artnet_dump=$!
"$udp_dump" "$osc_port" >"$work/osc" &
osc_dump=$!
paplay --device=ltcsink "$work/ltc25.wav" &
player=$!
"$decode" --device 1 --rate 96000 --seconds 5 --json "${mtc[@]}" --artnet "127.0.0.1:$artnet_port" \
    --osc "127.0.0.1:$osc_port" --output-offset 0 >"$work/json" 2>"$work/status" &
decoder=$!
if [ ${#mtc[@]} -gt 0 ]; then
    wait_until 10 bash -c "jack_lsp | grep -q '^Orvane:MTC$'"
    jack_connect Orvane:MTC midi-monitor:input
fi
wait "$decoder"
status=$?
kill "$player" "$artnet_dump" "$osc_dump" 2>/dev/null
wait "$artnet_dump" "$osc_dump" 2>/dev/null
check "outputs: exit status" test "$status" -eq 0
check "outputs: Art-Net started" grep -q "^outputs: Art-Net: sending to 127.0.0.1:$artnet_port$" "$work/status"
check "outputs: OSC started" grep -q "^outputs: OSC: sending to 127.0.0.1:$osc_port$" "$work/status"
check "utc stamps" grep -Eq '"utc":"20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z"' "$work/json"
# ArtTimeCode: "Art-Net\0", OpCode 0x9700 low byte first, version 14, filler, stream 0, then
# frames, seconds, minutes, hours (10:59:58 on) and type 1 (EBU 25).
check "artnet packets" test "$(grep -Ec '^4172742d4e6574000097000e0000[0-9a-f]{8}01$' "$work/artnet")" -ge 50
check "artnet one per frame, in order" awk '
    function hex(at) { d = "0123456789abcdef"
      return (index(d, substr($0, at, 1)) - 1) * 16 + index(d, substr($0, at + 1, 1)) - 1 }
    { f = hex(29); s = hex(31); m = hex(33); h = hex(35)
      n = ((h * 60 + m) * 60 + s) * 25 + f
      if (seen && n != last + 1) bad++
      last = n; seen++ }
    END { if (seen < 50 || bad > 2) { print "packets " seen ", out of step " bad > "/dev/stderr"; exit 1 } }
' "$work/artnet"
# OSC: the address and type tags of /orvane/timecode, and the state.
check "osc timecode" test "$(grep -c '^2f6f7276616e652f74696d65636f6465' "$work/osc")" -ge 50
check "osc state external" grep -q "$(printf '/orvane/state' | od -An -tx1 | tr -d ' \n')" "$work/osc"

if [ ${#mtc[@]} -gt 0 ]; then
    kill "$dump_pid" 2>/dev/null
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=
    unset JACK_DEFAULT_SERVER
    check "mtc: port reported" grep -q '^outputs: MTC: port Orvane:MTC open on JACK$' "$work/status"
    check "mtc: full frame at the start" grep -Eq '^ *[0-9]+: f0 7f 7f 01 01 2b [0-9a-f]{2} [0-9a-f]{2} [0-9a-f]{2} f7$' "$work/mtc"
    # Whole sequences (pieces 0 to 7, each piece's number in its high nibble) two frames apart,
    # rate bits 01 (25 fps); quarter frames 480 samples apart on average (10 ms at 48 kHz). The
    # first sequence may start mid-way, and a sanitizer build on a loaded machine can wake the
    # outputs' thread late enough to lose a piece or two.
    check "mtc: sequences and spacing" awk '
        function hex(s) { d = "0123456789abcdef"
          return (index(d, substr(s, 1, 1)) - 1) * 16 + index(d, substr(s, 2, 1)) - 1 }
        $2 == "f1" { t = $1 + 0; v = hex($3); piece = int(v / 16); nib = v % 16
          if (n++ > 0) { gaps += t - lastT; count++ }
          lastT = t
          if (piece != expect) { broken++; got = 0 }
          expect = (piece + 1) % 8
          val[piece] = nib
          if (piece == 0) got = 1
          if (piece == 7 && got) {
            if (int(val[7] / 2) != 1) badRate++
            f = val[0] + 16 * val[1]; s = val[2] + 16 * val[3]; m = val[4] + 16 * val[5]
            h = val[6] + 16 * (val[7] % 2)
            k = ((h * 60 + m) * 60 + s) * 25 + f
            if (seqs++ > 0 && k != lastK + 2) apart++
            lastK = k } }
        END { mean = count ? gaps / count : 0
          if (seqs < 40 || broken > 3 || badRate || apart > 2 || mean < 470 || mean > 490) {
            printf "sequences %d, broken %d, rate %d, not two apart %d, mean spacing %.1f\n",
                   seqs, broken, badRate, apart, mean > "/dev/stderr"; exit 1 } }
    ' "$work/mtc"
fi

# The JACK server goes away while MTC, Art-Net and OSC run, and comes back: Art-Net and OSC go
# on without a gap, the loss is said, no thread spins, the port is made again once the server is
# back, and SIGINT ends the program at once.
if [ ${#mtc[@]} -gt 0 ]; then
    export JACK_DEFAULT_SERVER=orvane-test
    start_jackd() {
        jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >>"$work/jackd.log" 2>&1 &
        jackd_pid=$!
        wait_until 20 jack_lsp
    }
    check "jack: server started" start_jackd
    "$make_wav" "$work/long.wav" 96000 25 60
    paplay --device=ltcsink "$work/long.wav" &
    player=$!
    "$udp_dump" "$artnet_port" >"$work/artnet2" &
    artnet_dump=$!
    "$udp_dump" "$osc_port" >"$work/osc2" &
    osc_dump=$!
    "$decode" --device 1 --rate 96000 --mtc=jack --artnet "127.0.0.1:$artnet_port" \
        --osc "127.0.0.1:$osc_port" >/dev/null 2>"$work/status2" &
    decoder=$!
    port_listed() { jack_lsp 2>/dev/null | grep -q '^Orvane:MTC$'; }
    check "jack: port listed" wait_until 20 port_listed
    count() { grep -c "$2" "$1"; }
    at_least() { test "$(count "$1" "$2")" -ge "$3"; }
    artnet_re='^4172742d4e6574000097000e0000'
    osc_re='^2f6f7276616e652f74696d65636f6465'
    check "jack: Art-Net before" wait_until 20 at_least "$work/artnet2" "$artnet_re" 25
    kill -9 "$jackd_pid"
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=
    killed_at=$(count "$work/artnet2" "$artnet_re")
    osc_at=$(count "$work/osc2" "$osc_re")
    check "jack gone: Art-Net goes on" wait_until 20 at_least "$work/artnet2" "$artnet_re" $((killed_at + 75))
    check "jack gone: OSC goes on" wait_until 20 at_least "$work/osc2" "$osc_re" $((osc_at + 75))
    check "jack gone: said" wait_until 10 grep -q '^outputs: MTC: .*trying again every 3 s' "$work/status2"
    # A thread spinning in a send takes a whole core: the program's processor time over a stretch
    # of the clock stays far under that.
    cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$decoder/stat"; }
    ticks=$(cpu_ticks)
    started=$(date +%s%N)
    check "jack gone: the outputs still run" wait_until 20 at_least "$work/artnet2" "$artnet_re" $((killed_at + 150))
    spent=$(($(cpu_ticks) - ticks))
    elapsed_ticks=$((($(date +%s%N) - started) * $(getconf CLK_TCK) / 1000000000))
    check "jack gone: no thread spins ($spent of $elapsed_ticks ticks)" test $((spent * 2)) -lt "$elapsed_ticks"
    check "jack back: server started" start_jackd
    check "jack back: port made again" wait_until 20 port_listed
    check "jack back: said" wait_until 10 at_least "$work/status2" '^outputs: MTC: port Orvane:MTC open on JACK$' 2
    kill -INT "$decoder"
    ended() { ! kill -0 "$decoder" 2>/dev/null; }
    check "SIGINT ends the program" wait_until 5 ended
    wait "$decoder" 2>/dev/null
    kill "$player" "$artnet_dump" "$osc_dump" "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=
    unset JACK_DEFAULT_SERVER
fi

"$decode" --device 4 --seconds 1 >/dev/null 2>"$work/err"
check "missing slot" test $? -eq 2
check "missing slot reason" grep -q 'no capture device in slot 4 (1 listed' "$work/err"

pulse_stop
PULSE_SERVER=unix:$work/none "$decode" --list-devices >/dev/null 2>"$work/err"
check "no audio server" grep -q 'No device or Not plug-in.' "$work/err"

check_summary
