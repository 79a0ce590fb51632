#!/usr/bin/env bash
# The real program in a real X11 window (Xvfb) against a private PulseAudio server playing LTC:
# the window appears with class "Orvane" and an icon, Enter starts decoding, the timecode shown
# advances and equals the signal, drop-frame digits are drawn whole, the audio server can die
# and come back, the Art-Net output stored in the settings sends the time to 127.0.0.1, and
# File > Exit stores the settings.
#   window_e2e.sh ORVANE MAKE_LTC_WAV ARTIFACT_DIR UDP_DUMP
set -u
source "$(dirname "$0")/check.sh"
orvane=$(realpath "$1")
make_wav=$(realpath "$2")
artifacts=$3
udp_dump=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"
work=$(mktemp -d)

source "$here/private_pulse.sh"
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
    [ -n "${player_pid:-}" ] && kill "$player_pid" 2>/dev/null
    stop_xvfb
    [ -n "${dump_pid:-}" ] && kill "$dump_pid" 2>/dev/null
    [ -n "${jackd_pid:-}" ] && kill "$jackd_pid" 2>/dev/null
    pulse_stop
    rm -rf "$work"
}
trap cleanup EXIT

play() {
    [ -n "${player_pid:-}" ] && kill "$player_pid" 2>/dev/null
    paplay --device=ltcsink "$1" &
    player_pid=$!
}

# A key to the window. Without a window manager nobody gives the window the focus again after
# its caption comes or goes (Qt then makes a new X window), so it is found and given here first.
send_key() {
    wait_for_window || return 1
    x xdotool windowfocus "$window" 2>/dev/null
    x xdotool key --window "$window" "$1"
}
# `keys KEY...`: plain keys, one after another.
keys() {
    local key
    for key in "$@"; do send_key "$key" || return 1; done
}
# `menu KEY...`: a menu command, each key once the menu it goes to is open.
menu() { menu_keys send_key "$@"; }

# Lines of the panel log after line $1 that match $2.
after() { tail -n +"$(($1 + 1))" "$work/panel.log" | grep -c -- "$2"; }
log_lines() { wc -l <"$work/panel.log"; }

pulse_start 48000 || exit 1
start_xvfb "$work" || exit 1

"$make_wav" "$work/ltc.wav" 48000 25 40
"$make_wav" "$work/df.wav" 48000 29.97 40 df
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Stored settings: jam sync on, a red trace on a dark blue waveform background, the Art-Net
# output on to 127.0.0.1 at a port of the test's.
artnet_port=$((20000 + RANDOM % 20000))
mkdir -p "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
printf '[Config]\ninternal=1\n\n[wa]\nr=255\ng=0\nb=0\n\n[bkw]\nr=0\ng=0\nb=128\n' \
    >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/orvane.ini"
printf '\n[Outputs]\nartnet=1\nartnetHost=127.0.0.1\nartnetPort=%d\n' "$artnet_port" \
    >>"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/orvane.ini"
# MTC on a private JACK server (the dummy driver) as well, when there is one: the server is
# killed while the outputs run.
if command -v jackd >/dev/null; then
    export JACK_DEFAULT_SERVER=orvane-window-test JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    if wait_until 20 jack_lsp; then
        printf 'mtc=1\nmtcJack=1\n' >>"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/orvane.ini"
    else
        echo "no JACK server here: MTC not tested" >&2
        kill "$jackd_pid" 2>/dev/null
        jackd_pid=
    fi
fi
"$udp_dump" "$artnet_port" >"$work/artnet" &
dump_pid=$!
ORVANE_PANEL_LOG=$work/panel.log QT_QPA_PLATFORM=xcb "$orvane" >"$work/app.log" 2>&1 &
app_pid=$!

wait_for_window
check "window with class Orvane" test -n "$window"
check "WM_CLASS" bash -c "timeout 5 xprop -id '$window' WM_CLASS | grep -q '\"orvane\", \"Orvane\"'"
check "caption" bash -c "timeout 5 xprop -id '$window' WM_NAME | grep -q 'Orvane3.0.3'"
check "window icon" bash -c "timeout 5 xprop -id '$window' _NET_WM_ICON | grep -q 'Icon (32 x 32)'"
# Start-up is over when the open is reported.
check "device opened at start-up" wait_until 10 grep -q '^#pane0 AudioOpen()$' "$work/panel.log"

# Decode is pressed once the player's samples reach the input, whatever the player's own
# start-up takes on this machine.
externals() { grep -c $'\tExternal\t' "$work/panel.log"; }
at_least() { test "$("$1")" -ge "$2"; }
play "$work/ltc.wav"
check "signal at the input" wait_until 20 pulse_signal_flowing
keys Return
# Six seconds of frames shown, then a second more.
check "frames shown" wait_until 30 at_least externals 150
import -window root "$artifacts/window.png" 2>/dev/null || xwd -root -silent >"$artifacts/window.xwd"
shown=$(externals)
check "frames shown a second later" wait_until 10 at_least externals "$((shown + 25))"
import -window root "$artifacts/window-later.png" 2>/dev/null

# The waveform: the trace colour inside the area over its back colour, and a second later a
# trace with its level changes in the same columns (it starts at the same place in the frame).
read -r _ wx wy ww wh < <(grep '^#waveform-geometry' "$work/panel.log" | tail -n 1)
wave_pixels() {  # x y r g b of the area inside its frame
    convert "$1" -crop "$((ww - 2))x$((wh - 2))+$((wx + 1))+$((wy + 1))" -depth 8 txt:- |
        awk -F'[:(,) ]+' 'NR > 1 { print $1, $2, $3, $4, $5 }'
}
wave_pixels "$artifacts/window.png" >"$work/wave1"
wave_pixels "$artifacts/window-later.png" >"$work/wave2"
check "trace colour in the waveform area" test "$(awk '$3 > 200 && $4 < 60 && $5 < 60' "$work/wave1" | wc -l)" -gt "$ww"
check "back colour in the waveform area" test "$(awk '$3 < 40 && $4 < 40 && $5 > 100' "$work/wave1" | wc -l)" -gt "$((ww * 30))"
edges() {  # columns where the trace crosses mid-height (left of the level's text in the corner)
    awk -v h="$((wh - 2))" -v w="$(((ww - 2) * 2 / 3))" '$3 > 200 && $4 < 60 && $1 < w {
            if (!($1 in lo) || $2 < lo[$1]) lo[$1] = $2
            if (!($1 in hi) || $2 > hi[$1]) hi[$1] = $2
        }
        END { for (x in lo) if (hi[x] - lo[x] > h / 3) print x }' "$1" | sort -n
}
edges "$work/wave1" >"$work/edges1"
edges "$work/wave2" >"$work/edges2"
check "trace has level changes" test "$(wc -l <"$work/edges1")" -ge 8
check "trace starts at the same place a second later" awk '
    NR == FNR { seen[$1] = 1; next }
    { n++; if (($1 in seen) || ($1 - 1 in seen) || ($1 + 1 in seen)) same++ }
    END { if (n == 0 || same / n < 0.6) { print "edges matched " same " of " n > "/dev/stderr"; exit 1 } }
' "$work/edges1" "$work/edges2"

# Every timecode shown while External must follow the one before, frame by frame, and lie in
# the played range 10:59:58:01 onwards with user bits 87654321.
check "decoded and shown" grep -q $'\tExternal\t' "$work/panel.log"
check "first status tick already External" bash -c \
    "grep -v '^#' '$work/panel.log' | awk -F'\t' '\$3 != \"-\" { print \$3; exit }' | grep -qx External"
check "timecode advances with the signal" awk -F'\t' '
    $3 == "External" {
        split($1, t, ":"); n = ((t[1] * 60 + t[2]) * 60 + t[3]) * 25 + t[4]
        if ($2 != "87654321") bad++
        if (n < 989951 || n > 989951 + 40 * 25) bad++
        if (seen && n != last + 1 && n != last) bad++
        last = n; seen++
    }
    END { if (seen < 100 || bad) { print "shown " seen ", wrong " bad > "/dev/stderr"; exit 1 } }
' "$work/panel.log"
check "rate measured" grep -q $'\t25fps NDF$' "$work/panel.log"

# The Art-Net output, started from the stored settings: reported, and one ArtTimeCode packet a
# frame (type 1, EBU 25), in order.
check "art-net reported" grep -q "^#pane0 Art-Net: sending to 127.0.0.1:$artnet_port$" "$work/panel.log"
artnet_packets() { grep -Ec '^4172742d4e6574000097000e0000[0-9a-f]{8}01$' "$work/artnet"; }
check "art-net packets" wait_until 10 at_least artnet_packets 100
check "art-net in order" awk '
    function hex(at) { d = "0123456789abcdef"
      return (index(d, substr($0, at, 1)) - 1) * 16 + index(d, substr($0, at + 1, 1)) - 1 }
    substr($0, 37, 2) == "01" { n = ((hex(35) * 60 + hex(33)) * 60 + hex(31)) * 25 + hex(29)
      if (seen && n != last + 1) bad++
      last = n; seen++ }
    END { if (seen < 100 || bad > 2) { print "packets " seen ", out of step " bad > "/dev/stderr"; exit 1 } }
' "$work/artnet"

# The JACK server goes away: the MTC output says so, Art-Net goes on, and the window answers.
if [ -n "${jackd_pid:-}" ]; then
    # (JACK numbers the client of a second instance on the same server: Orvane-01.)
    mtc_port() { jack_lsp 2>/dev/null | grep -Eq '^Orvane(-[0-9]+)?:MTC$'; }
    check "jack: the MTC port is listed" wait_until 20 mtc_port
    check "jack: said in the properties" wait_until 10 grep -Eq '^#property11 MTC: port Orvane(-[0-9]+)?:MTC open on JACK' "$work/panel.log"
    kill -9 "$jackd_pid"
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=
    before=$(artnet_packets)
    check "jack gone: said" wait_until 20 grep -q '^#pane0 MTC: .*trying again every 3 s$' "$work/panel.log"
    check "jack gone: Art-Net goes on" wait_until 20 at_least artnet_packets $((before + 50))
fi

# Drop-frame: the separator is drawn, and no digit reaches the top or bottom row of the
# timecode widget (a clipped digit would).
play "$work/df.wav"
df_shown() { grep -c $'^[0-9][0-9]:[0-9][0-9]:[0-9][0-9];[0-9][0-9]\t87654321\tExternal' "$work/panel.log"; }
check "drop-frame shown" wait_until 20 at_least df_shown 60
import -window root "$artifacts/window-df.png" 2>/dev/null
read -r _ gx gy gw gh < <(grep '^#timecode-geometry' "$work/panel.log" | tail -n 1)
edge_ink() {  # digit-coloured pixels in row $1 of the timecode widget
    convert "$artifacts/window-df.png" -crop "${gw}x1+${gx}+$((gy + $1))" -depth 8 txt:- |
        awk -F'[(,)]' 'NR > 1 && $4 > 160 && $5 > 160 { n++ } END { print n + 0 }'
}
check "digits drawn" test "$(convert "$artifacts/window-df.png" -crop "${gw}x${gh}+${gx}+${gy}" \
    -depth 8 txt:- | awk -F'[(,)]' 'NR > 1 && $4 > 160 && $5 > 160 { n++ } END { print n + 0 }')" -gt 200
check "no digit on the top row" test "$(edge_ink 0)" -eq 0
check "no digit on the bottom row" test "$(edge_ink $((gh - 1)))" -eq 0

# Jam sync: the source goes silent and the internal clock continues the time, advancing, in
# state "Internal", from within a second of the last decoded timecode.
mark=$(log_lines)
kill "$player_pid" 2>/dev/null
player_pid=
# The last decoded (drop-frame) time may come just before or after the player stops; the
# clock's times come after it.
clock_continues() {
    awk -F'\t' -v mark="$mark" '
    function secs(t, f) { split(t, f, /[:;]/); return ((f[1] * 60 + f[2]) * 60 + f[3]) + f[4] / 30 }
    /^#/ { next }
    $1 ~ /;/ && !first { last = secs($1) }             # still decoded (drop-frame separator)
    FNR > mark && $1 ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9][0-9]$/ {
        if (!first) { first = secs($1); gap = first - last }
        if (secs($1) > latest) latest = secs($1)
        if ($3 == "Internal") internal++
    }
    END {
        if (!first || gap < -1 || gap > 1 || latest - first < 1.5 || internal < 10) {
            print "gap " gap ", ran " latest - first " s, " internal " lines Internal" > "/dev/stderr"
            exit 1
        }
    }' "$work/panel.log"
}
wait_until 15 clock_continues
check "clock continues the time" clock_continues

# View > Minimum makes a 220 x 50 clock without caption or menu; Alt+N brings the normal view.
geometry() { wait_for_window && x xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
sized() { test "$(geometry)" = "$1"; }
check "View > Minimum" menu alt+v m
check "minimum view is 220 x 50" wait_until 10 sized 220x50
import -window root "$artifacts/window-minimum.png" 2>/dev/null
keys alt+n
check "Alt+N: normal view" wait_until 10 sized 320x360

# The audio server dies and stays away longer than Qt's single reconnection attempt; the
# reason stays in the status bar. Once it is back, choosing the device and "&Decode" work.
mark=$(log_lines)
pulse_kill
reported() { test "$(after "$mark" "$1")" -ge "$2"; }
check "loss reported" wait_until 15 reported '^#pane0 No device or Not plug-in.$' 1
# Four status ticks later (each pushes the panel's texts) the report still stands, said once.
ticks() { after "$mark" $'\t'; }
seen=$(ticks)
check "ticks after the loss" wait_until 10 at_least ticks "$((seen + 4))"
check "loss reported once" test "$(after "$mark" '^#pane0 No device or Not plug-in.$')" -eq 1
check "reason kept" bash -c "grep '^#pane0' '$work/panel.log' | tail -n 1 | grep -q 'No device'"
pulse_restart 48000
# While decoding, the source is started anew every two seconds: no click needed, and the status
# bar reports the open and then the decoding again.
mark=$(log_lines)
play "$work/ltc.wav"
check "signal at the input again" wait_until 20 pulse_signal_flowing
check "device re-opened by itself" wait_until 20 reported '^#pane0 AudioOpen()$' 1
check "decoding again by itself" wait_until 20 reported $'\tExternal\t' 26
check "status speaks again" wait_until 5 reported '^#pane0 Decode succeeded.$' 2
check "re-opened once" test "$(after "$mark" '^#pane0 AudioOpen()$')" -eq 1
# Choosing the device again while decoding re-opens it, and decoding goes on on the new stream
# without another Decode: the time shown keeps advancing.
mark=$(log_lines)
check "Config > Audio Device > 1" menu alt+c a 1
check "device re-opened" wait_until 10 reported '^#pane0 AudioOpen()$' 1
# The new source takes a moment to deliver (the panel meanwhile says the signal is not found).
reopened=$(grep -n '^#pane0 AudioOpen()$' "$work/panel.log" | tail -n 1 | cut -d: -f1)
decoded_after_reopen() { test "$(after "$reopened" $'\tExternal\t')" -ge 26; }
check "decoding goes on after the re-open" wait_until 20 decoded_after_reopen
check "no Decode pressed" test "$(after "$mark" '^#pane0 DecodeStart()$')" -eq 0
check "times after the re-open advance" bash -c "tail -n +$((reopened + 1)) '$work/panel.log' |
    awk -F'\t' '\$3 == \"External\" { print \$1 }' | sort -u | wc -l | awk '{ exit !(\$1 > 20) }'"
mark=$(log_lines)
keys Return
check "decode again" wait_until 5 reported '^#pane0 DecodeStart()$' 1
check "no failed start" test "$(after "$mark" '^#pane1 False$')" -eq 0

# File > Exit: an orderly end stores the settings.
check "File > Exit" menu alt+f e
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
check "program ended" bash -c "! kill -0 $app_pid 2>/dev/null"
app_pid=
ini="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/orvane.ini"
check "settings stored" grep -q '^sampling=48000' "$ini"
check "outputs stored" grep -q "^artnetPort=$artnet_port$" "$ini"

# A logout (SIGTERM) ends the program as File > Exit does: jam sync switched off is stored.
check "jam sync stored on" grep -qi '^internal=1' "$ini"
ORVANE_PANEL_LOG=$work/panel2.log QT_QPA_PLATFORM=xcb "$orvane" >>"$work/app.log" 2>&1 &
app_pid=$!
wait_for_window
wait_until 10 grep -q '^#pane0 AudioOpen()$' "$work/panel2.log"
check "Config > Jam Sync" menu alt+c j
kill -TERM "$app_pid"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid"
check "SIGTERM ends in order" test $? -eq 0
app_pid=
check "settings stored at SIGTERM" grep -qi '^internal=0' "$ini"

# Started while no audio server runs: once one is up, the device is opened by itself and Decode
# works, without a restart.
pulse_kill
ORVANE_PANEL_LOG=$work/panel3.log QT_QPA_PLATFORM=xcb "$orvane" >>"$work/app.log" 2>&1 &
app_pid=$!
wait_for_window
check "no server: no device" wait_until 10 grep -q '^#pane0 No device or Not plug-in.$' "$work/panel3.log"
pulse_restart 48000
play "$work/ltc.wav"
check "server started later: device opened" wait_until 15 grep -q '^#pane0 AudioOpen()$' "$work/panel3.log"
check "server started later: signal at the input" wait_until 20 pulse_signal_flowing
keys Return
check "server started later: decoding" wait_until 20 grep -q $'\tExternal\t' "$work/panel3.log"
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=

cp "$work/panel.log" "$artifacts/panel.log" 2>/dev/null
show_log_on_failure "$work/app.log" "$work/panel.log"
check_summary
