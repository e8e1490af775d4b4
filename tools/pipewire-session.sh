#!/usr/bin/env bash
# Runs one command inside a private, headless PipeWire session: PipeWire, WirePlumber and
# pipewire-pulse with a virtual "speakers" sink, all in temp dirs and on a private session bus.
# Everything is torn down and removed afterwards, also when the command fails or we are
# interrupted. The command's exit status is ours.
#
#   tools/pipewire-session.sh COMMAND [ARGS...]
#
# Inside the command: XDG_RUNTIME_DIR, PULSE_SERVER and PIPEWIRE_RUNTIME_DIR point at the
# session; LK_PW_SESSION_DIR is its temp dir.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/session-lib.sh"

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

lk_require pipewire-session pipewire wireplumber pipewire-pulse pw-metadata pactl dbus-daemon

root=$(mktemp -d "${TMPDIR:-/tmp}/lk-pw.XXXXXX")
pids=()
bus_pid=""

cleanup() {
    local p
    # Reverse order: clients of the server first, the bus last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill -TERM "$p" 2>/dev/null
    done
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.02
        done
        kill -KILL "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    [ -n "$bus_pid" ] && kill -TERM "$bus_pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

lk_private_home "$root"
export XDG_CONFIG_HOME=$root/config
export XDG_STATE_HOME=$root/state
export XDG_DATA_HOME=$root/data
export PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR
export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
export LK_PW_SESSION_DIR=$root
unset PIPEWIRE_REMOTE PULSE_COOKIE DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME" "$XDG_DATA_HOME"

# The virtual output, and a virtual microphone for recording clients. The output's high
# priority keeps a tap sink from ever becoming the default.
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/10-speakers.conf" <<'EOF'
context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = "speakers"
          node.description = "Speakers"
          media.class = Audio/Sink
          audio.position = [ FL FR ]
          audio.rate = 48000
          monitor.channel-volumes = true
          object.linger = true
          priority.session = 1000
          priority.driver = 1000
      }
    }
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = "microphone"
          node.description = "Microphone"
          media.class = Audio/Source/Virtual
          audio.position = [ MONO ]
          audio.rate = 48000
          object.linger = true
          priority.session = 900
          priority.driver = 900
      }
    }
]
EOF

# Polls `check` every 10 ms for at most `tenths` tenths of a second.
wait_for() {
    local tenths=$1
    shift
    local i
    for ((i = 0; i < tenths * 10; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.01
    done
    return 1
}

bus_pid=$(dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --fork \
    --print-pid) || {
    echo "pipewire-session: no session bus" >&2
    exit 2
}
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

log=$root/log
mkdir -p "$log"
pipewire >"$log/pipewire" 2>&1 &
pids+=($!)
if ! wait_for 50 test -S "$XDG_RUNTIME_DIR/pipewire-0"; then
    echo "pipewire-session: pipewire did not start" >&2
    cat "$log/pipewire" >&2
    exit 2
fi
wireplumber >"$log/wireplumber" 2>&1 &
pids+=($!)
pipewire-pulse >"$log/pipewire-pulse" 2>&1 &
pids+=($!)

default_is_speakers() {
    pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q '"name":"speakers"'
}
if ! wait_for 100 default_is_speakers || ! wait_for 100 pactl info; then
    echo "pipewire-session: session not ready" >&2
    tail -n 20 "$log"/* >&2
    exit 2
fi

# Should we be killed outright (a test runner's timeout), the daemons must not outlive us.
(
    while kill -0 $$ 2>/dev/null; do sleep 0.5; done
    kill -KILL "${pids[@]}" 2>/dev/null
    kill -TERM "$bus_pid" 2>/dev/null
    rm -rf "$root"
) >/dev/null 2>&1 &
watchdog=$!

"$@"
status=$?
kill "$watchdog" 2>/dev/null
if [ $status -ne 0 ] && [ -n "${LK_PW_SESSION_LOGS:-}" ]; then
    tail -n 40 "$log"/* >&2
fi
exit $status
