# shellcheck shell=bash
# Sourced by the scripts that run LV2 hosts on JACK: a private server with the dummy back end, named
# so parallel runs and a user's own server stay apart. start_private_jack LOG sets jackd_pid and
# waits until clients can connect; stop_private_jack ends it.

jackd_pid=""

readonly kJackSampleRate=48000
readonly kJackPeriod=512
readonly kJackStartSeconds=20

start_private_jack()
{
    export JACK_NO_AUDIO_RESERVATION=1
    export JACK_DEFAULT_SERVER="tolvin-test-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$kJackSampleRate" -p "$kJackPeriod" >"$1" 2>&1 &
    jackd_pid=$!

    for _ in $(seq $((kJackStartSeconds * 10))); do
        jack_lsp system:playback_1 >/dev/null 2>&1 && return 0
        kill -0 "$jackd_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the JACK server did not start" >&2
    return 1
}

stop_private_jack()
{
    if [ -n "$jackd_pid" ] && kill -0 "$jackd_pid" 2>/dev/null; then
        kill "$jackd_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$jackd_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$jackd_pid" 2>/dev/null || true
    fi
    if [ -n "$jackd_pid" ]; then
        wait "$jackd_pid" 2>/dev/null || true
    fi
    jackd_pid=""
}
