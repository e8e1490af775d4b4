#!/usr/bin/env bash
# Installs the desktop entry for the current user so that larkspindle:// URLs (xdg-open, a
# browser, a Focus automation) reach the program. Usage: tools/install-desktop.sh [BINARY]
# (default: build/debug/bin/larkspindle). Honours XDG_DATA_HOME; run again after moving the build.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/debug/bin/larkspindle}")
[ -x "$binary" ] || { echo "no program at $binary (build it first: make build)" >&2; exit 1; }
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
# Exec takes the absolute path of this build; the field code %u passes the URL. A plain path
# stays unquoted: xdg-open (xdg-utils 1.1) cannot run a quoted one.
if [[ "$binary" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
    exec_line="Exec=$binary %u"
else
    exec_line="Exec=\"$(printf '%s' "$binary" | sed 's/[\\"`$]/\\\\&/g')\" %u"
fi
line=$exec_line awk '/^Exec=/ { print ENVIRON["line"]; next } { print }' resources/larkspindle.desktop \
    >"$apps/larkspindle.desktop"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$apps/larkspindle.desktop"; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$apps"; fi
if command -v xdg-mime >/dev/null; then
    xdg-mime default larkspindle.desktop x-scheme-handler/larkspindle
else
    # What xdg-mime would write: the user's default handler for the scheme.
    config=${XDG_CONFIG_HOME:-$HOME/.config}
    mkdir -p "$config"
    list=$config/mimeapps.list
    touch "$list"
    grep -q '^\[Default Applications\]' "$list" || printf '[Default Applications]\n' >>"$list"
    sed -i '/^x-scheme-handler\/larkspindle=/d' "$list"
    sed -i '/^\[Default Applications\]/a x-scheme-handler/larkspindle=larkspindle.desktop' "$list"
fi
echo "installed $apps/larkspindle.desktop -> $binary"
