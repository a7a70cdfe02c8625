#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal
# build, then the style check (clang-format and clang-tidy, about ten minutes on two
# cores), once more built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir"
    (cd "$dir" && ctest --output-on-failure --parallel 2)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
bash scripts/check-style.sh build
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKESTRAMA_SANITIZE=ON -DKESTRAMA_BUILD_BENCH=OFF
