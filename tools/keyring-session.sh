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
. "$(dirname "${BASH_SOURCE[0]}")/session-lib.sh"

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi
lk_require keyring-session dbus-daemon dbus-send gnome-keyring-daemon

root=$(mktemp -d "${TMPDIR:-/tmp}/lk-keyring.XXXXXX")
bus_pid=""
keyring_pid=""

cleanup() {
    lk_stop TERM 100 "$keyring_pid"
    lk_stop TERM 100 "$bus_pid"
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

lk_private_home "$root"
export XDG_CONFIG_HOME=$root/config
export XDG_DATA_HOME=$root/data
export XDG_CACHE_HOME=$root/cache
export LK_KEYRING_SESSION_DIR=$root
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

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
