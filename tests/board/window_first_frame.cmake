# The window's first second, as the X server shows it: launched into a hold'em table on an upright
# phone, and into Freecell on a tablet with the landscape lock stored, on the three paths (GL
# copies, GL swaps, software), the window shows nothing before its first whole frame, which is
# landscape: never upright first, never black, never a frame drawn in part (window_watch reads the
# server's picture from before the window is mapped until it goes).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/lock")
file(WRITE "${WORK}/lock/Preferences.plist"
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>gameOrientationLock</key>\n<integer>2</integer>\n</dict>\n</plist>\n")
# The watcher starts before the host; both must pass.
file(WRITE "${WORK}/watch.sh" [=[
watch=$1
out=$2
shift 2
"$watch" "Velmora Solitaire" landscape 120 > "$out.watch" 2>&1 &
watcher=$!
"$@" > "$out.log" 2>&1
status=$?
wait $watcher
watched=$?
echo "host $status, watcher $watched" >> "$out.watch"
[ $status -eq 0 ] && [ $watched -eq 0 ]
]=])
set(failures "")
foreach(path copy swap software)
  if(path STREQUAL "software")
    unset(ENV{VELMORA_GL_WINDOW})
    set(ENV{VELMORA_SOFTWARE_WINDOW} 1)
  else()
    unset(ENV{VELMORA_SOFTWARE_WINDOW})
    set(ENV{VELMORA_GL_WINDOW} ${path})
  endif()
  foreach(launch holdem lock)
    if(launch STREQUAL "holdem")
      set(game 71)
      set(device phone)
    else()
      set(game 3)
      set(device tablet)
    endif()
    set(out "${WORK}/${launch}-${path}")
    file(REMOVE_RECURSE "${out}-data")
    file(COPY "${WORK}/lock/" DESTINATION "${out}-data")
    if(launch STREQUAL "holdem")
      file(REMOVE "${out}-data/Preferences.plist")
    endif()
    execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1600x1600x24 -noreset" sh "${WORK}/watch.sh" "${WATCH}"
                            "${out}" "${VELMORA}" --window --device ${device} --data "${out}-data"
                            --backend-seed "${WORK}/no-seed.plist" --game ${game} --seed 3 --seconds 1
                    RESULT_VARIABLE status)
    file(READ "${out}.watch" watched)
    message(STATUS "${launch} on the ${path} path:\n${watched}")
    if(NOT status EQUAL 0)
      file(READ "${out}.log" log)
      string(APPEND failures "${launch} on the ${path} path:\n${watched}${log}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "the window showed something before its first whole frame:\n${failures}")
endif()
