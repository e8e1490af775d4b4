#!/usr/bin/env bash
# Starts the program from a build's bin folder: the real program once it exists, else the console demo.
set -euo pipefail
bin=$1
if [ -x "$bin/larkspindle" ]; then exec "$bin/larkspindle" "${@:2}"; fi
exec "$bin/larkspindle-demo" "${@:2}"
