#!/usr/bin/env bash
# What the main thread waits for on a slow disk: the release host with every fsync and fdatasync
# made SLOW_DISK_MS (default 400) longer by a preloaded shim (scripts/lib/slow-disk.c), in a window
# (an Xvfb of its own) and headless, for a first launch (a fresh data folder), a same-day relaunch,
# a next-day launch (the store's daily challenges moved back a day) and a launch that picks a card
# back (the bundle's felt, --pick-image). For each launch it prints the main thread's waits over
# 100 ms (untimed condition waits: the save thread waited for) and its own fsyncs, outside the
# program's end (the quit, the background, the display going) and at it, each with the first of
# our functions on its stack. Both counts outside the end should be 0 in the window; headless, a
# picked picture's write is waited for as the virtual clock waits for all background work.
#   scripts/measure-disk-waits.sh [SECONDS]   each launch runs SECONDS (default 6)
#   VELMORA=... BUNDLE=...                    the host and its bundle (default: the optimised build's)
#   KEEP=1                                    keeps the logs (their folder is printed)
# A measure, not a check: it ends with status 0 whatever it finds (2: no host or no compiler).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VELMORA=${VELMORA:-$root/build/optimised/app/velmora}
BUNDLE=${BUNDLE:-$(dirname "$(dirname "$VELMORA")")/bundle}
seconds=${1:-6}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} LP_NUM_THREADS=${LP_NUM_THREADS:-2}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
[ -x "$VELMORA" ] || { echo "measure-disk-waits: no host at $VELMORA" >&2; exit 2; }
command -v cc > /dev/null || { echo "measure-disk-waits: no C compiler" >&2; exit 2; }

SCREEN=1280x1024
source "$root/scripts/lib/window-desktop.sh"
window_desktop measure-disk-waits "${DISPLAY_BASE:-170}" python3
[ "${KEEP:-0}" = 1 ] && { trap - EXIT; trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT; echo "logs in $work"; }
cc -shared -fPIC -O2 -o "$work/slow-disk.so" "$root/scripts/lib/slow-disk.c" -ldl -lpthread

# Moves the store's daily challenges (and the settings' note of them) back one day, as a launch
# the next day finds them.
day_back() {
  python3 - "$1" << 'EOF'
import datetime, sqlite3, sys
db = sqlite3.connect(sys.argv[1] + "/backend.sqlite")
yesterday = (datetime.date.today() - datetime.timedelta(days=1)).isoformat()
db.execute("UPDATE fields SET tvalue = ? WHERE key = 'challengeDay'", (yesterday,))
db.commit()
db.close()
EOF
}

# Prints a launch's summary from the shim's log: each event's first frame in our code, and whether
# it came at the program's end.
summarise() {
  python3 - "$1" "$VELMORA" << 'EOF'
import re, subprocess, sys
log, exe = sys.argv[1], sys.argv[2]
try:
    text = open(log).read()
except FileNotFoundError:
    text = ""
events = re.findall(r"EVENT (\S+) (\d+) ms ?([^\n]*)\n(.*?)END\n", text, re.S)
def names(frames):
    out = []
    for line in frames.strip().splitlines():
        m = re.match(r"(.*)\((.*)\) ?\[(0x[0-9a-f]+)\]", line)
        if not m:
            continue
        obj, sym, _ = m.groups()
        if sym.startswith("+") and obj.endswith("/velmora"):
            r = subprocess.run(["addr2line", "-f", "-C", "-e", obj, sym[1:]], capture_output=True, text=True)
            out.append(r.stdout.splitlines()[0] if r.stdout else sym)
        elif sym and not sym.startswith("+"):
            name = sym.split("+")[0]
            r = subprocess.run(["c++filt", name], capture_output=True, text=True)
            out.append(r.stdout.strip() or name)
        else:
            out.append(obj.rsplit("/", 1)[-1] + sym)
    return out
# The program's end: the quit, the background, the display going, the headless run's report, and
# what static destructors close at exit (the store copies its log into its file there).
END = ("Host::shutdown", "applicationWillTerminate", "endForLostDisplay", "applicationDidEnterBackground",
       "Host::report", "ObjectStore::~ObjectStore", "__run_exit_handlers")
OURS = ("BoardController", "Preferences", "ObjectStore", "SaveQueue", "MenuScene", "PokerBank", "StatTracking",
        "CustomImage", "Host::", "VLSAppDelegate", "Launch")
rows = {"wait": [[], []], "sync": [[], []]}
for kind, ms, target, frames in events:
    stack = names(frames)
    at_end = any(any(e == n or n.startswith(e + "(") or e in n for e in END) for n in stack)
    mine = [n.split("(")[0] for n in stack if any(o in n for o in OURS)]
    ours = " < ".join(mine[:3]) if mine else (stack[0] if stack else "?")
    where = "wait" if kind == "wait" else "sync"
    label = f"{kind} {int(ms)} ms" + (f" {target.rsplit('/', 1)[-1]}" if target else "") + f" in {ours[:160]}"
    rows[where][1 if at_end else 0].append(label)
print(f"    main-thread waits over 100 ms: {len(rows['wait'][0])} outside the end, {len(rows['wait'][1])} at it")
for label in rows["wait"][0]:
    print("      " + label)
print(f"    main-thread fsyncs: {len(rows['sync'][0])} outside the end, {len(rows['sync'][1])} at it")
for label in rows["sync"][0]:
    print("      " + label)
EOF
}

for mode in window headless; do
  data=$work/data-$mode
  rm -rf "$data"
  for launch in first same-day next-day picture; do
    [ "$launch" = next-day ] && day_back "$data"
    log=$work/$mode-$launch.log
    rm -f "$log"
    args=(--data "$data" --bundle "$BUNDLE" --seconds "$seconds")
    [ "$mode" = window ] && args+=(--window) || args+=(--headless)
    [ "$launch" = picture ] && args+=(--pick-image "$BUNDLE/table.png" --pick-for back)
    SLOW_DISK_LOG=$log LD_PRELOAD=$work/slow-disk.so "$VELMORA" "${args[@]}" > "$work/$mode-$launch.out" 2>&1 ||
      echo "  (the host ended with status $?: $work/$mode-$launch.out)"
    echo "== $mode, $launch launch (fsync +${SLOW_DISK_MS:-400} ms)"
    summarise "$log"
  done
done
