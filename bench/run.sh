#!/usr/bin/env bash
# Builds the benchmark in Release and runs it. Arguments go to the benchmark, for example
#   bench/run.sh --runs 3 --only intake,sync --data /some/scratch/folder
# Exits non-zero when a figure misses its target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRAMA_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target kestrama_bench
exec ./build-bench/bench/kestrama_bench "$@"
