#!/usr/bin/env bash
# Every C++ file of the tree keeps the one format of .clang-format: prints the
# files that clang-format would change and fails if there are any.
# scripts/format.sh applies the format.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.h' '*.cpp')
# One clang-format for every file: a process a file took minutes on a busy
# machine. It names each file it would change in its complaints.
status=0
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if ((${#unformatted[@]})); then
  printf 'check-format: not in the house format (run scripts/format.sh):\n'
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
if ((status)); then
  printf 'check-format: clang-format failed:\n%s\n' "$report"
  exit 1
fi
echo "check-format: ${#files[@]} files in the house format"
