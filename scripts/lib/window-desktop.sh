# Sourced by the window scripts (check-window-resizes.sh, check-window-close.sh,
# measure-window-grow.sh): a desktop of their own, an Xvfb of SCREEN (3840x2160) under openbox.
#   window_desktop NAME BASE TOOLS...   checks that Xvfb, openbox and TOOLS are there (else says so
#                                       as NAME and exits with 2), makes the folder $work, starts the
#                                       X server on the first free display from :BASE ($server, its
#                                       pid) and the window manager ($manager); every process put in
#                                       $pids is ended, and $work removed, at the script's exit
#   window_path PATH                    the host launched next presents through PATH (swap, copy or
#                                       software)

window_desktop() {
  local name=$1 display=$2 tool
  shift 2
  for tool in Xvfb openbox "$@"; do
    command -v "$tool" > /dev/null || { echo "$name: $tool is missing" >&2; exit 2; }
  done
  work=$(mktemp -d)
  pids=()
  trap window_desktop_end EXIT
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  export DISPLAY=:$display
  Xvfb "$DISPLAY" -screen 0 "${SCREEN:-3840x2160}x24" -noreset -nolisten tcp > /dev/null 2>&1 & pids+=($!)
  server=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  openbox --sm-disable > /dev/null 2>&1 & pids+=($!)
  manager=$!
}

window_desktop_end() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}

window_path() {
  unset VELMORA_GL_WINDOW VELMORA_SOFTWARE_WINDOW
  if [ "$1" = software ]; then export VELMORA_SOFTWARE_WINDOW=1; else export VELMORA_GL_WINDOW=$1; fi
}
