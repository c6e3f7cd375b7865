#!/usr/bin/env bash
# scripts/check-format.sh on a small tree of its own: it passes a formatted file, and fails, saying
# why, on an unformatted one (each of several, in any batch), on a .clang-format that clang-format cannot read or that is missing,
# and without a git checkout.
#   check_format_test.sh <source root>
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of one file and the house style; each case changes one thing in a fresh copy.
make_tree() {
  local dir=$work/$1
  mkdir -p "$dir/scripts"
  cp "$root/scripts/check-format.sh" "$dir/scripts/"
  cp "$root/.clang-format" "$dir/"
  printf 'int x;\n' > "$dir/a.cpp"
  git -C "$dir" init -q
  git -C "$dir" add -A
  echo "$dir"
}

# expect <case> <0 or 1> <text the output must hold>
expect() {
  local name=$1 status=$2 text=$3 dir=$work/$1 output got=0
  output=$(bash "$dir/scripts/check-format.sh" 2>&1) || got=1
  if [ "$got" != "$status" ] || [[ "$output" != *"$text"* ]]; then
    printf 'FAILED %s: expected exit %s with "%s", got exit %s:\n%s\n' "$name" "$status" "$text" "$got" "$output"
    failures=$((failures + 1))
  fi
}

make_tree formatted >/dev/null
expect formatted 0 "1 files formatted"

dir=$(make_tree unformatted)
printf 'int  x;\n' > "$dir/a.cpp"
expect unformatted 1 "a.cpp"

# Three files in two batches: the unformatted one at each end is named, whichever batch holds it.
dir=$(make_tree two-unformatted)
printf 'int  w;\n' > "$dir/a.cpp"
printf 'int y;\n' > "$dir/b.cpp"
printf 'int  z;\n' > "$dir/c.cpp"
git -C "$dir" add -A
expect two-unformatted 1 "a.cpp"
expect two-unformatted 1 "c.cpp"

dir=$(make_tree unreadable-style)
printf 'BasedOnStyle: Google\nColumnLimit: wide\n' > "$dir/.clang-format"
printf 'int  x;\n' > "$dir/a.cpp"
expect unreadable-style 1 "cannot read .clang-format"

dir=$(make_tree no-style)
rm "$dir/.clang-format"
expect no-style 1 "cannot read .clang-format"

dir=$(make_tree no-git)
rm -rf "$dir/.git"
printf 'int  x;\n' > "$dir/a.cpp"
expect no-git 1 "not a git checkout"

exit $((failures > 0))
