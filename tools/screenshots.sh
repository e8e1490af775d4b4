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
# llvmpipe draws the scene graph as a desktop's GPU would.
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
# Under a sanitizer build, the GL driver keeps a few blocks to the end; they are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec bash tools/xvfb-session.sh "$bin/larkspindle-screenshots" "$out" "$@"
