# shellcheck shell=bash
# Sourced by the scripts that run LV2 hosts on JACK: a private server with the dummy back end, named
# so parallel runs and a user's own server stay apart. start_private_jack LOG sets jackd_pid and
# waits until clients can connect; stop_private_jack ends it.
#
# jack_program NAME ARGUMENT... (and jack_spawn, for the background) runs one of JACK's programs or jalv: the machine's own, or, with
# TOLVIN_JACK_ROOT set to a folder holding another machine's jackd2 and jalv packages unpacked, that
# machine's, through the emulator TOLVIN_JACK_EMULATOR (server and clients alike, so that they share
# one build of JACK's shared structures), each under its own name (TOLVIN_EMULATED_ARGV0).

jackd_pid=""

readonly kJackSampleRate=48000
readonly kJackPeriod=512
readonly kJackStartSeconds=20

# jack_spawn NAME … & starts one in the background: the background shell becomes the program, so
# that $! is the program itself. jack_program runs one in the foreground, in a shell of its own.
jack_spawn()
{
    local name=$1
    shift
    if [ -n "${TOLVIN_JACK_ROOT:-}" ]; then
        TOLVIN_EMULATED_ARGV0=$name exec "${TOLVIN_JACK_EMULATOR:?the emulator for TOLVIN_JACK_ROOT}" \
            "$TOLVIN_JACK_ROOT/usr/bin/$name" "$@"
    else
        exec "$name" "$@"
    fi
}

# A foreground program gets kJackProgramSeconds: under qemu a client now and then waits for good on
# its connection to the server (seen with jack_lsp, the server and jalv running on), which would
# hold the whole check. It is ended then and fails; the callers' loops ask again, and a single
# call fails the check as any failed call does. The plug-in runs in jalv, whose own end the scripts
# watch, so a fault of the plug-in's is never taken for this.
readonly kJackProgramSeconds=15
jack_program()
{
    local pid watchdog status=0
    (jack_spawn "$@") <&0 &
    pid=$!
    (sleep "$kJackProgramSeconds" && kill -9 "$pid" 2>/dev/null) </dev/null >/dev/null 2>&1 &
    watchdog=$!
    wait "$pid" || status=$?
    kill "$watchdog" 2>/dev/null || true
    wait "$watchdog" 2>/dev/null || true
    return "$status"
}

if [ -n "${TOLVIN_JACK_ROOT:-}" ]; then
    # That machine's back ends, where its jackd looks for them.
    JACK_DRIVER_DIR=$(find "$TOLVIN_JACK_ROOT/usr/lib" -maxdepth 3 -type f -name jack_dummy.so -printf '%h\n' | head -n 1)
    export JACK_DRIVER_DIR
fi

start_private_jack()
{
    export JACK_NO_AUDIO_RESERVATION=1
    export JACK_DEFAULT_SERVER="tolvin-test-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    jack_spawn jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$kJackSampleRate" -p "$kJackPeriod" >"$1" 2>&1 &
    jackd_pid=$!

    for _ in $(seq $((kJackStartSeconds * 10))); do
        jack_program jack_lsp system:playback_1 >/dev/null 2>&1 && return 0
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
