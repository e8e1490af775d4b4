#!/usr/bin/env bash
# Renders every window of the program in its named states, light and dark, under a private
# Xvfb with the real QML on the simulated platform, to build/screenshots/*.png.
#   tools/screenshots.sh BIN_DIR [NAME_PREFIX...]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:?usage: $0 BIN_DIR [NAME_PREFIX...]}
shift
out=$PWD/build/screenshots
rm -rf "$out"
mkdir -p "$out"
# A real X server, as on a desktop; the views draw with the program's own renderer.
export QT_QPA_PLATFORM=xcb
# Under a sanitizer build, X and font libraries keep a few blocks to the end; not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec bash tools/xvfb-session.sh "$bin/larkspindle-screenshots" "$out" "$@"
