#!/usr/bin/env bash
# Profiles our process and the PipeWire daemon while N taps run, for the per-cycle breakdown:
#
#   tools/pipewire-session.sh bench/audio/profile_taps.sh build/release/bin/tap-figures N OUT
#
# writes OUT.ours.data and OUT.daemon.data (perf record -g at 20 kHz over 8 s, 2 s after the
# taps started); read them with `perf report -i OUT.ours.data --no-children --sort dso`.
set -euo pipefail
bin=$1 taps=$2 out=$3
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$bin" hold "$taps" 16 >"$log" 2>/dev/null &
holder=$!
for _ in $(seq 100); do
    grep -q holding "$log" && break
    sleep 0.1
done
line=$(grep holding "$log")
echo "$line"
ours=$(sed 's/.*pid \([0-9]*\),.*/\1/' <<<"$line")
daemon=$(sed 's/.*daemon \([0-9]*\)$/\1/' <<<"$line")
sleep 2
perf record -F 20000 -g -p "$ours" -o "$out.ours.data" -- sleep 8 2>/dev/null &
perf record -F 20000 -g -p "$daemon" -o "$out.daemon.data" -- sleep 8 2>/dev/null
wait $!
wait "$holder"
