#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test:
# once in a normal build, once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer. clang-tidy is left to scripts/check-style.sh, which CI runs
# over every file after this.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-style.sh --format-only

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir"
    (cd "$dir" && ctest --output-on-failure --parallel 2)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKESTRAMA_SANITIZE=ON -DKESTRAMA_BUILD_BENCH=OFF
