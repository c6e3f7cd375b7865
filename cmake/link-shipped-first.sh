#!/usr/bin/env bash
# The link launcher of the optimised build's test programs (velmora_use_test_cxx in
# cmake/Velmora.cmake):
#   link-shipped-first.sh <the build's compiler> <arguments of its link>
# links them with the project's own static libraries read ahead of the program's objects, whole.
#
# Why: an inline or template function that a library and a test file both use is compiled into
# both, and the linker keeps the first copy it reads. It reads the program's own objects first and
# takes from a library's archive only what they name, so the test file's copy (compiled at -O0,
# and by another compiler) replaced the library's, and a library's call to it ran code that does
# not ship. Read first, the libraries' copies are kept: the libraries run their shipped code, and
# the tests call it too. Read whole, since a member read only when named would come too late; the
# libraries are unity batches, so a member is a whole library, which a program linked with it
# takes anyway. The archives are named again where they were, which reads nothing twice.
#
# A library is an archive named relative to the build folder outside tests/ (the test code's own
# archives, compiled with the test code, stay where they were); system libraries are named by
# absolute paths.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "link-shipped-first.sh: usage: link-shipped-first.sh <compiler> <link arguments>" >&2
  exit 2
fi
compiler=$1
shift
shipped=()
declare -A seen=()
for argument in "$@"; do
  case "$argument" in
    /* | tests/* | -*) ;;
    *.a)
      if [ -z "${seen[$argument]:-}" ]; then
        seen[$argument]=1
        shipped+=("$argument")
      fi
      ;;
  esac
done
if [ ${#shipped[@]} -eq 0 ]; then
  exec "$compiler" "$@"
fi
exec "$compiler" -Wl,--whole-archive "${shipped[@]}" -Wl,--no-whole-archive "$@"
