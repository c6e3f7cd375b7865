#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the house formatting (.clang-format), naming each file.
# scripts/check-format.sh --fix formats them in place instead. It also fails, saying why, when it
# cannot judge: no git checkout to list the tracked files, no file listed, or a .clang-format that
# clang-format cannot read (it would otherwise fall back to a style of its own, or check nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (scripts/setup.sh)"; exit 1; }
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: $PWD is not a git checkout: the tracked files it checks cannot be listed"
  exit 1
fi
style=--style=file:.clang-format
if ! problem=$(clang-format "$style" --dump-config 2>&1 >/dev/null); then
  printf 'check-format: clang-format cannot read .clang-format:\n%s\n' "$problem"
  exit 1
fi
count=$(git ls-files '*.cpp' '*.h' | wc -l)
if [ "$count" = 0 ]; then
  echo "check-format: no C++ file is tracked here"
  exit 1
fi
if [ "${1:-}" = --fix ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -n 40 -P "$(nproc)" clang-format "$style" -i
  exit 0
fi
# clang-format names each file that would change on a "code should be clang-formatted" line (the
# line's text and a marker follow it); any other diagnostic means a file was not judged.
# Two processes, each over half the list: clang-format pays a start-up and warm-up cost per process,
# so batches of 40 on every core cost about three times the CPU of the same check in two (27 CPU-s
# against 10 on this tree), for a second or two less wall time. Every file named is still judged (a
# violation in one file does not stop the rest).
# Each process writes to a file of its own: two writing to one pipe can interleave within a line,
# and a file's line then matches neither pattern below (seen under load: a violation passed unnamed).
per_process=$(((count + 1) / 2))
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
export OUTPUTS=$outputs
git ls-files -z '*.cpp' '*.h' | xargs -0 -n "$per_process" -P 2 sh -c \
  'clang-format "$0" --dry-run -Werror "$@" > "$(mktemp -p "$OUTPUTS")" 2>&1 || true' "$style"
output=$(cat "$outputs"/*)
bad=$(printf '%s\n' "$output" \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
failed=$(printf '%s\n' "$output" | grep -E '^(error|Error|[^ :]+:[0-9]+:[0-9]+: (error|warning))' \
  | grep -v 'error: code should be clang-formatted' || true)
if [ -n "$failed" ]; then
  printf 'check-format: clang-format could not judge every file:\n%s\n' "$failed"
  exit 1
fi
if [ -n "$bad" ]; then
  printf 'check-format: not formatted (run scripts/check-format.sh --fix):\n'
  printf '  %s\n' $bad
  exit 1
fi
echo "check-format: $count files formatted"
