#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for FUZZ_SECONDS
# from its seed corpus in fuzz/<room>/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
cmake --preset fuzz >/dev/null
mapfile -t targets < <(cmake --build build/fuzz --target help | sed -n 's/^\(fuzz-[A-Za-z0-9-]*\): phony$/\1/p')
[ ${#targets[@]} -gt 0 ] || exit 0
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]}"
for name in "${targets[@]}"; do
    bin=build/fuzz/bin/$name
    seeds=$(find fuzz -type d -path "*/corpus/${name#fuzz-}" | head -1)
    work=build/fuzz/corpus/$name
    mkdir -p "$work"
    echo "== $name for ${seconds}s"
    rc=0
    "$bin" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
        "$work" ${seeds:+"$seeds"} >"$work.log" 2>&1 || rc=$?
    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY' "$work.log" || true
    if [ "$rc" -ne 0 ]; then tail -40 "$work.log"; echo "$name found a fault"; exit 1; fi
done
