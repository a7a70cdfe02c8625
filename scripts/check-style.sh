#!/usr/bin/env bash
# Fails when a source file is not formatted as .clang-format says, or when clang-tidy
# (checks in .clang-tidy) warns. clang-tidy needs the compile commands of a configured and
# built folder.
#   scripts/check-style.sh [--format-only] [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
format_only=false
if [[ ${1:-} == --format-only ]]; then
    format_only=true
    shift
fi
build=${1:-build}

mapfile -t sources < <(git ls-files '*.cpp' '*.h' ':!tests/e2e/*')
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"
$format_only && exit 0

[[ -f $build/compile_commands.json ]] || {
    echo "no $build/compile_commands.json: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
}
mapfile -t units < <(git ls-files '*.cpp' ':!tests/e2e/*')
echo "clang-tidy: ${#units[@]} files"
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
