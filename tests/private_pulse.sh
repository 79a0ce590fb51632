#!/usr/bin/env bash
# Starts a private PulseAudio server with an LTC input: a null sink "ltcsink" whose monitor is
# remapped to the source "ltcin" ("LTC_Input"), since Qt lists real sources only.
#   source tests/private_pulse.sh; pulse_start [RATE]; ...; pulse_stop
# Sets PULSE_SERVER for the clients; PULSE_PID holds the server's process id. pulse_kill and
# pulse_restart end and bring back the server on the same socket.

pulse_start() {
    PULSE_DIR=$(mktemp -d)
    pulse_run "${1:-48000}"
}

# Starts the server again on the same socket, as after a crash of the audio service.
pulse_restart() {
    pulse_run "${1:-48000}"
}

# Ends the server the way a crash does, keeping its folder for pulse_restart.
pulse_kill() {
    kill -9 "$PULSE_PID" 2>/dev/null
    wait "$PULSE_PID" 2>/dev/null
    PULSE_PID=
    rm -f "$PULSE_DIR/native" "$PULSE_DIR/pid"
}

pulse_run() {
    local rate=$1
    export PULSE_RUNTIME_PATH=$PULSE_DIR HOME=${HOME:-$PULSE_DIR}
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$PULSE_DIR/log" \
        -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
        -L "module-null-sink sink_name=ltcsink rate=$rate" \
        -L "module-remap-source master=ltcsink.monitor source_name=ltcin source_properties=device.description=LTC_Input" \
        >/dev/null 2>&1 &
    PULSE_PID=$!
    export PULSE_SERVER=unix:$PULSE_DIR/native
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "private PulseAudio server did not start:" >&2
    cat "$PULSE_DIR/log" >&2
    return 1
}

pulse_stop() {
    if [ -n "${PULSE_PID:-}" ]; then
        kill "$PULSE_PID" 2>/dev/null
        wait "$PULSE_PID" 2>/dev/null
        PULSE_PID=
    fi
    [ -n "${PULSE_DIR:-}" ] && rm -rf "$PULSE_DIR"
}

# Succeeds once the source "ltcin" delivers a signal, samples well away from silence: a player
# started with paplay has got through its own start-up and its samples reach the capture side.
pulse_signal_flowing() {
    timeout 3 parec --device=ltcin --raw --format=u8 --channels=1 --rate=48000 --latency-msec=20 \
        2>/dev/null | head -c 4800 | od -An -v -tu1 |
        awk '{ for (i = 1; i <= NF; i++) if ($i > 170 || $i < 86) n++ } END { exit !(n > 200) }'
}

# Succeeds once the source "ltcin" is silent again (a player ended).
pulse_signal_gone() {
    ! pulse_signal_flowing
}
