#!/usr/bin/env bash
# Runs one command against a private Xvfb server (on a display number the server picks), in
# temp HOME and XDG_RUNTIME_DIR. The server is stopped and the temp dir removed afterwards,
# also when the command fails or we are interrupted. The command's exit status is ours.
#
#   tools/xvfb-session.sh COMMAND [ARGS...]
#
# Inside the command: DISPLAY names the server; LK_X_SESSION_DIR is the temp dir.
# XVFB_SCREEN overrides the screen geometry (default 1280x800x24).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/session-lib.sh"

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi
lk_require xvfb-session Xvfb

root=$(mktemp -d "${TMPDIR:-/tmp}/lk-x.XXXXXX")
xvfb_pid=""

cleanup() {
    lk_stop TERM 100 "$xvfb_pid"
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

lk_private_home "$root"
export LK_X_SESSION_DIR=$root
unset WAYLAND_DISPLAY

# Xvfb writes its display number to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x800x24}" -nolisten tcp -noreset \
    3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 500); do
    [ -s "$root/display" ] && grep -q '^[0-9]\+$' "$root/display" && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.01
done
if ! grep -q '^[0-9]\+$' "$root/display" 2>/dev/null; then
    echo "xvfb-session: Xvfb did not start" >&2
    cat "$root/xvfb.log" >&2
    exit 2
fi
export DISPLAY=:$(cat "$root/display")

"$@"
exit $?
