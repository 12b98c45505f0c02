#!/usr/bin/env bash
# Formats the C++ sources in place with clang-format and the style in .clang-format:
#   scripts/format.sh            every tracked .cpp and .h file
#   scripts/format.sh FILE...    just these
#   scripts/format.sh --check    lists the files that formatting would change, changes nothing;
#                                fails when there are any
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-clang-format}"
command -v "$clang_format" >/dev/null || { echo "$clang_format not found (Debian: apt-get install clang-format)" >&2; exit 2; }

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

if [ $check -eq 0 ]; then
    "$clang_format" -i --style=file "${files[@]}"
    exit 0
fi

status=0
for file in "${files[@]}"; do
    if ! "$clang_format" --style=file "$file" | cmp -s - "$file"; then
        echo "$file"
        status=1
    fi
done
exit $status
