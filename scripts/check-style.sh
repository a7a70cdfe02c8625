#!/usr/bin/env bash
# Fails when a source file is not formatted as .clang-format says, or when clang-tidy
# (checks in .clang-tidy) warns. clang-tidy needs the compile commands of a configured and
# built folder.
#   scripts/check-style.sh [--format-only | --all] [BUILD_DIR]   (default: build)
# clang-tidy reads the .cpp files changed against main (since this branch left it, committed
# or not, untracked ones too) and those that include a changed header, directly or through
# other headers; --all reads every file, as CI does. Without a main branch it reads every file.
set -euo pipefail
cd "$(dirname "$0")/.."
format_only=false
all=false
while [[ ${1:-} == --* ]]; do
    case $1 in
        --format-only) format_only=true ;;
        --all) all=true ;;
        *)
            echo "unknown option $1" >&2
            exit 2
            ;;
    esac
    shift
done
build=${1:-build}

mapfile -t sources < <(git ls-files '*.cpp' '*.h' ':!tests/e2e/*')
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"
$format_only && exit 0

[[ -f $build/compile_commands.json ]] || {
    echo "no $build/compile_commands.json: configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 1
}

# The files that include the header $1, tracked or not. Matched by the header's name alone,
# whatever folder the include names: a name shared by two headers only adds files to read.
includers() {
    local name=${1##*/}
    git grep -l --untracked -E "^#include [\"<]([^\">]*/)?${name//./\\.}[\">]" \
        -- '*.cpp' '*.h' ':!tests/e2e/*' || true
}

# The .cpp files changed since HEAD left main, and those a changed header reaches.
changed_units() {
    local base=$1
    local -A seen=()
    local -a headers=() units=()
    local file
    while IFS= read -r file; do
        [[ -f $file && $file != tests/e2e/* ]] || continue
        case $file in
            *.cpp) units+=("$file") ;;
            *.h) headers+=("$file") ;;
        esac
    done < <({
        git diff --name-only "$base" --
        git ls-files --others --exclude-standard
    } | sort -u)
    for file in "${headers[@]}"; do seen[$file]=1; done
    while ((${#headers[@]} > 0)); do
        local header=${headers[-1]}
        unset 'headers[-1]'
        while IFS= read -r file; do
            case $file in
                *.cpp) units+=("$file") ;;
                *.h) [[ -n ${seen[$file]:-} ]] || {
                    seen[$file]=1
                    headers+=("$file")
                } ;;
            esac
        done < <(includers "$header")
    done
    ((${#units[@]} == 0)) || printf '%s\n' "${units[@]}" | sort -u
}

main_ref=""
for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
        main_ref=$ref
        break
    fi
done

if $all || [[ -z $main_ref ]]; then
    mapfile -t units < <(git ls-files '*.cpp' ':!tests/e2e/*')
    echo "clang-tidy: ${#units[@]} files"
else
    mapfile -t units < <(changed_units "$(git merge-base HEAD "$main_ref")")
    echo "clang-tidy: ${#units[@]} files changed against $main_ref (--all for every file)"
fi
((${#units[@]} == 0)) && exit 0
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
