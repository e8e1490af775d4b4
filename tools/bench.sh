#!/usr/bin/env bash
# Runs every benchmark binary of a build's bin folder.
set -euo pipefail
shopt -s nullglob
for b in "$1"/bench-*; do "$b" --benchmark_counters_tabular=true; done
