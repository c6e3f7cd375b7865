#!/usr/bin/env bash
# Lists, one repository path a line, the files the unity check compiles alone (cmake/Velmora.cmake):
# every file that differs from the base commit (committed since, staged, edited, or new and not
# ignored), and every file that includes, directly or through other headers, a file whose change
# took out an #include line (the common way a header change leaves an unchanged file short of what it
# used while a file before it in its batch still supplies it). Includes are the quoted ones, found
# beside the including file or from the top of the tree.
#   scripts/unity-check-changes.sh [BASE]   (default: the commit named in .ci/unity-alone-base)
# Exit status 3, with the reason on stderr, when there is no git checkout or the base is not in it
# (a shallow clone): the caller then checks every file.
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-}
if [ -z "$base" ] && [ -f .ci/unity-alone-base ]; then
  base=$(sed -n 's/^\([0-9a-f]\{7,40\}\).*/\1/p' .ci/unity-alone-base | head -n 1)
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "unity-check-changes: no git checkout here" >&2
  exit 3
fi
if [ -z "$base" ] || ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "unity-check-changes: base commit '${base}' is not in this clone" >&2
  exit 3
fi

changed=$({ git diff --name-only --no-renames "$base" --; git ls-files --others --exclude-standard; } | sort -u)
[ -n "$changed" ] || exit 0
# The changed files that lost an #include line: their includers are checked too.
dropped=$(git diff --no-renames -U0 "$base" -- \
  | awk '/^--- / { file = substr($2, 3) } /^-[[:space:]]*#[[:space:]]*include/ { print file }' | sort -u)

# "includer included" for every quoted include of the tree's C and C++ files.
edges=$(git grep --untracked -n --full-name -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  -- '*.cpp' '*.cc' '*.cxx' '*.c' '*.h' '*.hpp' '*.inl' '*.ipp' '*.def' \
  | sed -E 's/^([^:]*):[0-9]+:[^"]*"([^"]*)".*/\1 \2/' || true)
files=$({ git ls-files; git ls-files --others --exclude-standard; } | sort -u)

awk -v changedList="$changed" -v droppedList="$dropped" '
  # The included path as a file of the tree: beside the includer first, then from the top.
  function resolve(includer, path,    dir, candidate) {
    dir = includer
    sub(/[^\/]*$/, "", dir)
    candidate = normalise(dir path)
    if (candidate in exists) return candidate
    if (path in exists) return path
    return ""
  }
  function normalise(path,    parts, n, i, out, kept) {
    n = split(path, parts, "/")
    kept = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "." || parts[i] == "") continue
      if (parts[i] == ".." && kept > 0) { kept--; continue }
      stack[++kept] = parts[i]
    }
    out = ""
    for (i = 1; i <= kept; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
  }
  FNR == 1 { part++ }
  part == 1 { exists[$0] = 1; next }
  part == 2 {
    target = resolve($1, $2)
    if (target != "") includers[target] = includers[target] " " $1
    next
  }
  END {
    n = split(changedList, changedFiles, "\n")
    for (i = 1; i <= n; i++) due[changedFiles[i]] = 1
    n = split(droppedList, queue, "\n")
    for (i = 1; i <= n; i++) {
      due[queue[i]] = 1
      seen[queue[i]] = 1
    }
    for (i = 1; i <= n; i++) {
      m = split(includers[queue[i]], from, " ")
      for (j = 1; j <= m; j++) {
        if (!(from[j] in seen)) {
          seen[from[j]] = 1
          due[from[j]] = 1
          queue[++n] = from[j]
        }
      }
    }
    for (file in due) print file
  }
' <(printf '%s\n' "$files") <(printf '%s\n' "$edges") | sort
