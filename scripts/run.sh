#!/usr/bin/env bash
# Installs what is missing, builds Kestrama and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kestrama
exec ./build/kestrama "$@"
