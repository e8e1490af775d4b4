#!/usr/bin/env bash
# Runs one command beside a real, headless OBS Studio with its WebSocket server on a free
# port, in a throwaway HOME, with a small canvas so recording is cheap. Needs an X display:
# without one it runs itself under tools/xvfb-session.sh. OBS is stopped (SIGINT, then
# SIGKILL) and the temp dir removed afterwards, also when the command fails or we are
# interrupted. The command's exit status is ours.
#
#   tools/obs-session.sh [--password PASSWORD] COMMAND [ARGS...]
#
# Inside the command: LK_OBS_PORT is the WebSocket port, LK_OBS_PASSWORD the server
# password (empty: no authentication), LK_OBS_SESSION_DIR the temp dir.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/session-lib.sh"

here=$(cd "$(dirname "$0")" && pwd)
password=""
if [ "${1:-}" = "--password" ]; then
    password=${2:?--password needs a value}
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [--password PASSWORD] COMMAND [ARGS...]" >&2
    exit 2
fi
lk_require obs-session obs
if [ -z "${DISPLAY:-}" ]; then
    if [ -n "$password" ]; then
        exec "$here/xvfb-session.sh" "$0" --password "$password" "$@"
    fi
    exec "$here/xvfb-session.sh" "$0" "$@"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/lk-obs.XXXXXX")
obs_pid=""

cleanup() {
    # SIGINT is OBS's clean quit; clients get close 1001.
    lk_stop INT 250 "$obs_pid"
    rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
obs_home=$root/home
config=$obs_home/.config/obs-studio
mkdir -p "$config/basic/profiles/CI" "$config/basic/scenes" "$root/run" "$root/recordings"
chmod 0700 "$root/run"

auth=false
[ -n "$password" ] && auth=true
cat >"$config/global.ini" <<INI
[General]
FirstRun=true
LastVersion=486539266
ConfirmOnExit=false

[Basic]
Profile=CI
ProfileDir=CI
SceneCollection=CI
SceneCollectionFile=CI

[BasicWindow]
SysTrayEnabled=false
WarnBeforeStartingStream=false
WarnBeforeStoppingStream=false
WarnBeforeStoppingRecord=false

[OBSWebSocket]
FirstLoad=false
ServerEnabled=true
ServerPort=$port
AlertsEnabled=false
AuthRequired=$auth
ServerPassword=$password
INI
cat >"$config/basic/profiles/CI/basic.ini" <<INI
[General]
Name=CI

[Output]
Mode=Simple

[SimpleOutput]
FilePath=$root/recordings
RecFormat=mkv
RecQuality=Stream
VBitrate=300

[Video]
BaseCX=320
BaseCY=240
OutputCX=320
OutputCY=240
FPSType=0
FPSCommon=15
INI

args=(--multi --disable-updater --disable-missing-files-check --websocket_port "$port")
[ -n "$password" ] && args+=(--websocket_password "$password")
(cd "$root" && HOME=$obs_home XDG_CONFIG_HOME=$obs_home/.config XDG_RUNTIME_DIR=$root/run \
    LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
    exec obs "${args[@]}" >"$root/obs.log" 2>&1) &
obs_pid=$!

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
for _ in $(seq 300); do
    listening && break
    kill -0 "$obs_pid" 2>/dev/null || break
    sleep 0.05
done
if ! listening; then
    echo "obs-session: OBS did not open its WebSocket port" >&2
    tail -n 40 "$root/obs.log" >&2
    exit 2
fi

export LK_OBS_PORT=$port
export LK_OBS_PASSWORD=$password
export LK_OBS_SESSION_DIR=$root
"$@"
exit $?
