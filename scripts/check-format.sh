#!/usr/bin/env bash
# Checks the code style: every C++ file changed since the whole tree was
# formatted (the last revision in .git-blame-ignore-revs), committed or not,
# must be as clang-format leaves it. Without that revision (a shallow clone)
# every C++ file is checked; outside a git checkout nothing can be compared.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "format: clang-format is not installed" >&2
  exit 1
fi
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "format: not a git checkout, nothing checked"
  exit 0
fi
base=$(grep -E '^[0-9a-f]{40}$' .git-blame-ignore-revs | tail -n 1 || true)
sources=('*.cpp' '*.h' '*.c')
if [ -n "$base" ] && git cat-file -e "$base^{commit}" 2>/dev/null; then
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base" -- "${sources[@]}"
                         git ls-files --others --exclude-standard -- "${sources[@]}"; } | sort -u)
else
  mapfile -t files < <(git ls-files -- "${sources[@]}")
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ file changed since $base"
  exit 0
fi
echo "== format of ${#files[@]} changed files"
"$formatter" --dry-run -Werror "${files[@]}"
