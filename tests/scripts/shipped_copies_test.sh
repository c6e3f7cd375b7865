#!/usr/bin/env bash
# Test programs of the optimised build run the libraries' shipped code (cmake/link-shipped-first.sh):
#   shipped_copies_test.sh [--own <objects, ;-separated>]... [<program> <its objects>]... -- <library archive>...
# - None of the objects given (of each --own and each program) defines a function (T) that a library
#   defines: a test program that compiles a library's source itself runs that code compiled as test
#   code (clang at -O0), not as it ships, so it links the library instead.
# - For each program: every weak function that an object of the program and a library both define,
#   where the two copies differ in size (compiled apart, by another compiler or at another level),
#   has a library's size in the program. It fails with none to compare, so it cannot pass by finding
#   nothing.
set -euo pipefail
usage() {
  echo "usage: shipped_copies_test.sh [--own <objects;...>]... [<program> <objects;...>]... -- <archive>..." >&2
  exit 2
}
own_lists=()
programs=()
object_lists=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  [ $# -ge 2 ] || usage
  if [ "$1" = --own ]; then
    own_lists+=("$2")
  else
    programs+=("$1")
    object_lists+=("$2")
  fi
  shift 2
done
[ $# -gt 1 ] && [ $((${#programs[@]} + ${#own_lists[@]})) -gt 0 ] || usage
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "name size" of each weak function defined in the files given.
weak_functions() {
  nm -S -t d --defined-only "$@" 2>/dev/null | awk 'NF == 4 && $3 == "W" { print $4, $2 + 0 }' | sort -u
}
# "archive name" of each function the libraries define (T), read by one nm (see below).
archives=()
for archive in "$@"; do
  [ ! -f "$archive" ] || archives+=("$archive")
done
: > "$work/shipped"
[ ${#archives[@]} -eq 0 ] ||
  nm -A --defined-only "${archives[@]}" 2>/dev/null |
  awk '$2 == "T" { archive = $1; sub(/:.*/, "", archive); print archive, $3 }' > "$work/shipped"

# check_own <objects;...>: none of them defines a library's function; the verdict is the exit status.
check_own() {
  local objects
  IFS=';' read -r -a objects <<< "$1"
  # "symbol object" of each function the objects define.
  nm -A --defined-only "${objects[@]}" 2>/dev/null |
    awk '$2 == "T" { object = $1; sub(/:[^:]*$/, "", object); print $3, object }' > "$work/own"
  awk 'FILENAME == ARGV[1] { own[$1] = $2; next }
       ($2 in own) && !($2 in seen) {
         seen[$2] = 1
         if (++found <= 5)
           printf "shipped code compiled as test code: %s (defined by %s and by %s)\n", $2, own[$2], $1
       }
       END {
         if (found) {
           printf "%d functions of a library compiled into the test objects: link the library instead\n", found
           exit 1
         }
       }' "$work/own" "$work/shipped"
}

# check_program <program> <objects;...>: both checks above; the verdict is the exit status.
check_program() {
  local program=$1 objects
  IFS=';' read -r -a objects <<< "$2"
  echo "$(basename "$program"):"
  check_own "$2" || return 1
  echo "no function of a library compiled into the test objects"

  weak_functions "${objects[@]}" > "$work/test"
  nm -S -t d --defined-only "$program" | awk 'NF == 4 { print $4, $2 + 0 }' | sort -u > "$work/program"
  # The libraries linked into the program: those one of whose own functions it holds.
  local archives=()
  awk 'FILENAME == ARGV[1] { held[$1] = 1; next } ($2 in held) && !($1 in seen) { seen[$1] = 1; print $1 }' \
    "$work/program" "$work/shipped" > "$work/linked"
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
}

failed=0
# The other programs' objects in one list, read by one nm: each nm run loads the linker plugins
# (LLVM's among them), which costs more than reading the objects.
if [ ${#own_lists[@]} -gt 0 ]; then
  all_own=$(IFS=';'; echo "${own_lists[*]}")
  check_own "$all_own" || failed=1
  [ $failed -ne 0 ] ||
    echo "${#own_lists[@]} other test programs: no function of a library compiled into their objects"
fi
for i in "${!programs[@]}"; do
  check_program "${programs[$i]}" "${object_lists[$i]}" || failed=1
done
exit $failed
