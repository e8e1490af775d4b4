#!/usr/bin/env bash
# Runs one command on a private D-Bus session bus with an unlocked gnome-keyring serving the
# Secret Service, in temp HOME and XDG dirs. The keyring and the bus are stopped and the temp
# dir removed afterwards, also when the command fails or we are interrupted. The command's
# exit status is ours.
#
#   tools/keyring-session.sh COMMAND [ARGS...]
#
# Inside the command: DBUS_SESSION_BUS_ADDRESS names the bus; LK_KEYRING_SESSION_DIR is the
# temp dir. DISPLAY is unset, so nothing can ever wait on a password prompt.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi
for tool in dbus-daemon dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "keyring-session: $tool is missing (run tools/install-deps.sh)" >&2
        exit 2
    fi
done

root=$(mktemp -d "${TMPDIR:-/tmp}/lk-keyring.XXXXXX")
bus_pid=""
keyring_pid=""

stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.02
    done
    kill -KILL "$pid" 2>/dev/null
}
cleanup() {
    stop "$keyring_pid"
    [ -n "$keyring_pid" ] && wait "$keyring_pid" 2>/dev/null
    stop "$bus_pid"
    [ -n "$bus_pid" ] && wait "$bus_pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export HOME=$root/home
export XDG_RUNTIME_DIR=$root/run
export XDG_CONFIG_HOME=$root/config
export XDG_DATA_HOME=$root/data
export XDG_CACHE_HOME=$root/cache
export LK_KEYRING_SESSION_DIR=$root
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 0700 "$XDG_RUNTIME_DIR"

# Our own child (no --fork), so that we reap it and no zombie outlives the session.
dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork \
    >"$root/bus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 500); do
    [ -S "$XDG_RUNTIME_DIR/bus" ] && break
    kill -0 "$bus_pid" 2>/dev/null || break
    sleep 0.01
done
if [ ! -S "$XDG_RUNTIME_DIR/bus" ]; then
    echo "keyring-session: no session bus" >&2
    cat "$root/bus.log" >&2
    exit 2
fi
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

# In the foreground (so we hold its pid), unlocked with a throwaway password from stdin.
printf %s "lk-test-$$" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$root/keyring.log" 2>&1 &
keyring_pid=$!

has_secrets() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'
}
for _ in $(seq 500); do
    has_secrets && break
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.01
done
if ! has_secrets; then
    echo "keyring-session: the keyring did not start" >&2
    cat "$root/keyring.log" >&2
    exit 2
fi

"$@"
exit $?
