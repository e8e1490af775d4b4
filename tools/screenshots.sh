#!/usr/bin/env bash
# Renders every window of the program in its named states, light and dark, under a private
# Xvfb with the real QML on the simulated platform, to build/screenshots/*.png.
#   tools/screenshots.sh BIN_DIR [NAME_PREFIX...]
# Light is Qt's own palette, as on a bare session; dark is what a GNOME desktop in its dark style
# gives a Qt program: Qt's GTK platform theme with Adwaita's dark variant, set before start.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:?usage: $0 BIN_DIR [NAME_PREFIX...]}
shift
out=$PWD/build/screenshots
rm -rf "$out"
mkdir -p "$out"
theme=$(qtpaths6 --query QT_INSTALL_PLUGINS)/platformthemes/libqgtk3.so
if [ ! -e "$theme" ]; then
    echo "screenshots: Qt's GTK platform theme is missing (run tools/install-deps.sh)" >&2
    exit 2
fi
# A real X server, as on a desktop; the views draw with the program's own renderer.
export QT_QPA_PLATFORM=xcb
# Under a sanitizer build, X, GTK and font libraries keep a few blocks to the end; not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
env -u QT_QPA_PLATFORMTHEME -u GTK_THEME \
    bash tools/xvfb-session.sh "$bin/larkspindle-screenshots" "$out" "$@"
QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark \
    bash tools/xvfb-session.sh "$bin/larkspindle-screenshots" "$out" "$@"
