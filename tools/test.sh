#!/usr/bin/env bash
# Builds and runs every test: the whole suite under ASan+UBSan, the real-time tests under
# TSan, and a short run of every fuzz target. Tests that need a real service start it
# through their own runner script in tools/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

check_format() {
    local bad
    bad=$(git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror 2>&1 | grep -c 'error:' || true)
    if [ "$bad" != "0" ]; then
        echo "clang-format: $bad formatting errors (run 'make format')"
        git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror 2>&1 | head -20
        return 1
    fi
}
check_format

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -L tsan

FUZZ_SECONDS=${FUZZ_SECONDS:-20} bash tools/fuzz.sh
