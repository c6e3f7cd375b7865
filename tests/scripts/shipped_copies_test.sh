#!/usr/bin/env bash
# A test program of the optimised build runs the libraries' shipped copies of the inline and
# template functions that its own objects define too (cmake/link-shipped-first.sh):
#   shipped_copies_test.sh <program> <its objects, ;-separated> <library archive>...
# Every weak function that an object of the program and a library both define, where the two
# copies differ in size (compiled apart, by another compiler or at another level), must have a
# library's size in the program. It fails with none to compare, so it cannot pass by finding nothing.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: shipped_copies_test.sh <program> <objects;...> <archive>..." >&2
  exit 2
fi
program=$1
IFS=';' read -r -a objects <<< "$2"
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "name size" of each weak function defined in the files given.
weak_functions() {
  nm -S -t d --defined-only "$@" 2>/dev/null | awk 'NF == 4 && $3 == "W" { print $4, $2 + 0 }' | sort -u
}
weak_functions "${objects[@]}" > "$work/test"
nm -S -t d --defined-only "$program" | awk 'NF == 4 { print $4, $2 + 0 }' | sort -u > "$work/program"
# The libraries linked into the program: those one of whose own functions it holds.
archives=()
for archive in "$@"; do
  [ ! -f "$archive" ] || nm --defined-only "$archive" 2>/dev/null | awk -v a="$archive" '$2 == "T" { print a, $3 }'
done | awk 'FILENAME == ARGV[1] { held[$1] = 1; next } ($2 in held) && !($1 in seen) { seen[$1] = 1; print $1 }' \
  "$work/program" - > "$work/linked"
mapfile -t archives < "$work/linked"
weak_functions "${archives[@]}" > "$work/library"

awk '
  FILENAME == ARGV[1] { library[$1] = library[$1] " " $2; next }
  FILENAME == ARGV[2] { linked[$1] = $2; next }
  ($1 in library) && index(library[$1] " ", " " $2 " ") == 0 {
    compared++
    if (index(library[$1] " ", " " linked[$1] " ") == 0) {
      wrong++
      if (wrong <= 5)
        printf "test copy kept: %s (test %d bytes, library%s, program %d)\n", $1, $2 + 0,
               library[$1], linked[$1] + 0
    } else if (!shown) {
      shown = 1
      printf "e.g. %s: the test object copy has %d bytes, the program the library one of %d\n", $1,
             $2 + 0, linked[$1] + 0
    }
  }
  END {
    printf "%d weak functions defined by the program objects and a library in another size; %d run the test copy\n",
           compared, wrong
    exit (compared == 0 || wrong > 0) ? 1 : 0
  }
' "$work/library" "$work/program" "$work/test"
