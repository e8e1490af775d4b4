#!/usr/bin/env bash
# Builds and runs every test: the whole suite under ASan+UBSan (unit tests in parallel, then
# the end-to-end tests against real services one at a time), the real-time tests under TSan
# (one of them against a real PipeWire session), a short run of every fuzz target, and last
# the Debian package installed and removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

unformatted=$(git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror 2>&1 | grep 'error:' || true)
if [ -n "$unformatted" ]; then
    echo "$unformatted" | head -20
    echo "clang-format: files above are not formatted (run 'make format')"
    exit 1
fi

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE 'e2e|package'
ctest --test-dir build/asan --output-on-failure -L 'e2e'

# Only the real-time tests need the TSan build: the render unit tests and the tap start/stop
# rounds against a real PipeWire session.
cmake --preset tsan >/dev/null
mapfile -t rt < <(ctest --test-dir build/tsan -N -L tsan | sed -n 's/^ *Test *#[0-9]*: //p')
if [ ${#rt[@]} -gt 0 ]; then
    cmake --build --preset tsan -j "$jobs" --target "${rt[@]}"
    ctest --test-dir build/tsan --output-on-failure -L tsan
fi

FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash tools/fuzz.sh

# Installs a package system-wide and removes it: after everything else.
ctest --test-dir build/asan --output-on-failure -L package
