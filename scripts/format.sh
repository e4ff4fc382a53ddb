#!/usr/bin/env bash
# Formats every C++ file of the project with clang-format and the root .clang-format.
# Usage: scripts/format.sh          rewrites the files in place
#        scripts/format.sh --check  changes nothing, lists each file that differs, fails if any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run --Werror)
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format "${mode[@]}"
