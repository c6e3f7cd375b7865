#!/usr/bin/env bash
# scripts/unity-check-changes.sh on a small repository of its own: the files it lists for each kind
# of change since the base, and its refusal (exit 3) without the base or without git.
#   unity_check_changes_test.sh <source root>
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cd "$work"
git init -q .
mkdir -p scripts lib .ci
cp "$root/scripts/unity-check-changes.sh" scripts/
printf '#pragma once\n#include <vector>\n' > lib/Base.h
printf '#pragma once\n#include "lib/Base.h"\n' > lib/Mid.h
printf '#include "lib/Mid.h"\n' > lib/UsesMid.cpp
printf '#include "Base.h"\n' > lib/UsesBase.cpp  # found beside it
printf '#include <vector>\nint alone;\n' > lib/Alone.cpp
git add -A
git -c user.name=test -c user.email=test@example.invalid commit -qm base
base=$(git rev-parse HEAD)
echo "$base" > .ci/unity-alone-base
git add .ci
git -c user.name=test -c user.email=test@example.invalid commit -qm "the base recorded"

# expect <case> <files listed, space-separated>
expect() {
  local got
  got=$(bash scripts/unity-check-changes.sh | { grep -v '^\.ci/' || true; } | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$2" ]; then
    printf 'FAILED %s: expected "%s", got "%s"\n' "$1" "$2" "$got"
    failures=$((failures + 1))
  fi
}

expect "nothing changed" ""
printf 'int alone = 1;\n' >> lib/Alone.cpp
expect "a file edited" "lib/Alone.cpp"
git -c user.name=test -c user.email=test@example.invalid commit -qam "edited"
expect "a file changed in a commit since the base" "lib/Alone.cpp"
printf 'int fresh;\n' > lib/New.cpp
expect "a new file" "lib/Alone.cpp lib/New.cpp"
rm lib/New.cpp
printf 'int added;\n' >> lib/Base.h
expect "a header that gained a line" "lib/Alone.cpp lib/Base.h"
printf '#pragma once\nint added;\n' > lib/Base.h
expect "a header that lost an include: its includers, through other headers too" \
  "lib/Alone.cpp lib/Base.h lib/Mid.h lib/UsesBase.cpp lib/UsesMid.cpp"
git checkout -q -- lib/Base.h
sed -i '/#include <vector>/d' lib/Alone.cpp
expect "a source that lost an include" "lib/Alone.cpp"

status=0
bash scripts/unity-check-changes.sh 0123456789abcdef0123 >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || { echo "FAILED a base not in the clone: exit $status, expected 3"; failures=$((failures + 1)); }
rm -rf .git
status=0
bash scripts/unity-check-changes.sh >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || { echo "FAILED no git checkout: exit $status, expected 3"; failures=$((failures + 1)); }

exit $((failures > 0))
