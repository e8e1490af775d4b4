#!/usr/bin/env bash
# Runs a command in a throwaway desktop session (its own Xvfb, home and XDG folders) whose
# handler for larkspindle:// URLs is the given program, installed with tools/install-desktop.sh.
#
#   tools/url-session.sh PROGRAM COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ]; then
    echo "usage: $0 PROGRAM COMMAND [ARGS...]" >&2
    exit 2
fi
# xdg-open asks the desktop for a URL's handler only inside a graphical session.
if [ -z "${LK_X_SESSION_DIR:-}" ]; then
    exec "$here/xvfb-session.sh" "$0" "$@"
fi
program=$1
shift
export XDG_DATA_HOME=$LK_X_SESSION_DIR/data XDG_CONFIG_HOME=$LK_X_SESSION_DIR/config
export XDG_DATA_DIRS=/usr/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
bash "$here/install-desktop.sh" "$program" >/dev/null
"$@"
