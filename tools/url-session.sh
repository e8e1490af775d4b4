#!/usr/bin/env bash
# Runs a command in a throwaway desktop session (its own Xvfb, home and XDG folders) whose handler for larkspindle:// URLs is the
# given program, installed with tools/install-desktop.sh. Usage: url-session.sh PROGRAM CMD…
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$1
shift
session=$(mktemp -d)
trap 'rm -rf "$session"' EXIT
export HOME=$session/home XDG_DATA_HOME=$session/data XDG_CONFIG_HOME=$session/config
export XDG_RUNTIME_DIR=$session/run XDG_DATA_DIRS=/usr/share
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER WAYLAND_DISPLAY
# xdg-open asks the desktop for a URL's handler only inside a graphical session.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$session/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$session"' EXIT
for _ in $(seq 50); do [ -s "$session/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$session/display")
bash "$root/tools/install-desktop.sh" "$program" >/dev/null
"$@"
