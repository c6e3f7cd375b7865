#!/usr/bin/env bash
# A compiler launcher that runs a target's compile with another compiler than the build's
# (velmora_use_test_cxx in cmake/Velmora.cmake):
#   compile-with.sh [launcher ...] --with <compiler> <the build's compiler> <arguments>
# runs [launcher ...] <compiler> <arguments>. The arguments are the build's (GCC's); clang reads
# them alike, and finds a precompiled header named by -include as GCC does (<header>.gch).
# A precompiled header is made afresh, and never through the launcher (ccache): clang would
# otherwise read the old one while writing it, and a cached header names the path of the header it
# was made from, which another checkout's build cannot read ("malformed or corrupted AST file").
set -euo pipefail
prefix=()
while [ $# -gt 0 ] && [ "$1" != --with ]; do
  prefix+=("$1")
  shift
done
if [ $# -lt 3 ]; then
  echo "compile-with.sh: usage: compile-with.sh [launcher ...] --with <compiler> <build's compiler> <arguments>" >&2
  exit 2
fi
compiler=$2
shift 3
header=no
output=
previous=
for argument in "$@"; do
  [ "$previous" = -x ] && [ "$argument" = c++-header ] && header=yes
  [ "$previous" = -o ] && output=$argument
  previous=$argument
done
extra=()
if [ "$header" = yes ]; then
  [ -z "$output" ] || rm -f "$output"
  # The header's templates are instantiated once in it, not again in every file that reads it
  # (what CMake asks of clang when clang is the build's compiler); no time stamps in it.
  extra=(-fpch-instantiate-templates -Xclang -fno-pch-timestamp)
  prefix=()
fi
exec "${prefix[@]}" "$compiler" "${extra[@]}" "$@"
