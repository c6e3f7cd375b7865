# Runs the windowed host under Xvfb with a touch script played as mouse events (a drag, an undo,
# a turn of the device and the main menu), then the headless host with the same script on a fresh
# data folder, and compares boards and pictures. Both run at one pixel per point, so the window's
# pictures (after the moves, after the turn, and with the engine's menu over the table at the end)
# must match the headless snapshots everywhere; the untouched deal's picture must not. The window runs on its virtual clock (one frame, 1/60 s):
# the script's waits and --seconds count frames, so a step never meets an animation a slow frame
# left unfinished. A script --seconds cuts short fails the run, with the steps it left.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An empty backend: no message of the day over the table.
set(nobackend --backend-seed "${WORK}/no-seed.plist")
set(common ${nobackend} --game 3 --seed 5 --scale 1 --script "${SCRIPT}" --print-state --seconds 8)
run(windowed "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" "${VELMORA}" --window --virtual-clock --data "${WORK}/window"
    ${common} --snapshot "${WORK}/window.png")
run(headless "${VELMORA}" --headless --data "${WORK}/headless" ${common} --snapshot "${WORK}/headless.png")
run(untouched "${VELMORA}" --headless --data "${WORK}/untouched" ${nobackend} --game 3 --seed 5 --scale 1
    --orientation landscape-left --print-state --snapshot "${WORK}/untouched.png")
foreach(name windowed headless)
  if(NOT ${name} MATCHES "main menu: up")
    message(FATAL_ERROR "${name} run did not open the main menu:\n${${name}}")
  endif()
endforeach()

foreach(name windowed headless untouched)
  if(NOT ${name} MATCHES "game 3 \\(Freecell\\)\n([^\n]*)")
    message(FATAL_ERROR "${name} run did not play Freecell:\n${${name}}")
  endif()
  set(${name}_state "${CMAKE_MATCH_1}")
endforeach()
if(NOT windowed_state STREQUAL headless_state)
  message(FATAL_ERROR "the mouse played another game than the touches:\n${windowed_state}\n${headless_state}")
endif()
if(windowed_state STREQUAL untouched_state)
  message(FATAL_ERROR "the scripted mouse moves changed nothing:\n${windowed_state}")
endif()
foreach(shot "" "-played" "-turned")
  run(compared "${COMPARE}" "${WORK}/window${shot}.png" "${WORK}/headless${shot}.png")
  message(STATUS "window${shot}: ${compared}")
endforeach()
execute_process(COMMAND "${COMPARE}" "${WORK}/window-turned.png" "${WORK}/untouched.png" OUTPUT_VARIABLE stale
                RESULT_VARIABLE stale_status)
if(stale_status EQUAL 0)
  message(FATAL_ERROR "the comparison passed a picture of the untouched deal: ${stale}")
endif()

# Keyboard text and resizing in the window: the card-back picker opens at start-up and asks for a
# path, the script types the headless snapshot's path and presses Return, then resizes the window
# to portrait; the table is rebuilt around the same deal at the size its layouts take there.
file(WRITE "${WORK}/picker.script" "wait 0.5\ntype ${WORK}/headless.png\nkey return\nwait 1\nresize 600 800\nwait 1\n")
run(picked "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" "${VELMORA}" --window --virtual-clock --data "${WORK}/picker" ${nobackend}
    --game 3 --seed 5 --pick-for back --script "${WORK}/picker.script" --print-state --seconds 3)
if(NOT picked MATCHES "game 3 \\(Freecell\\)\n([^\n]*)\ntable ([0-9x]+)")
  message(FATAL_ERROR "the picker run did not play Freecell:\n${picked}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL untouched_state)
  message(FATAL_ERROR "the resize changed the deal:\n${CMAKE_MATCH_1}\n${untouched_state}")
endif()
# A 600 x 800 window is not the phone's shape: the table takes it, as large as fits (450 x 800),
# shown between bars.
if(NOT CMAKE_MATCH_2 STREQUAL "450x800")
  message(FATAL_ERROR "the table was not rebuilt at the phone's shape fitted to the window: ${CMAKE_MATCH_2}")
endif()
if(NOT EXISTS "${WORK}/picker/Documents/customBackground.png")
  message(FATAL_ERROR "the typed path did not reach the picker's prompt:\n${picked}")
endif()
message(STATUS "typed path picked the card back; resized table ${CMAKE_MATCH_2}")

# The window losing the focus sends the application to the background, which saves the game: a
# run killed right after it says so (as a crash would end it) comes back with the moves made.
file(READ "${SCRIPT}" played)
file(WRITE "${WORK}/focus.script" "${played}\nwindow focus-lost\nwait 600\n")
file(WRITE "${WORK}/crash.sh" [=[
"$1" --window --virtual-clock --data "$2/focus" --backend-seed "$2/no-seed.plist" --game 3 --seed 5 --script "$2/focus.script" --seconds 600 2>"$2/focus.log" &
pid=$!
i=0
while [ $i -lt 1200 ] && ! grep -q "in the background" "$2/focus.log"; do sleep 0.05; i=$((i + 1)); done
kill -9 $pid
wait $pid
grep -q "in the background" "$2/focus.log"
]=])
execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" sh "${WORK}/crash.sh" "${VELMORA}" "${WORK}"
                RESULT_VARIABLE killed_status)
if(NOT killed_status EQUAL 0)
  file(READ "${WORK}/focus.log" focus_log)
  message(FATAL_ERROR "the window's focus loss was not taken as going to the background:\n${focus_log}")
endif()
run(restored "${VELMORA}" --headless --data "${WORK}/focus" ${nobackend} --print-state --seconds 0)
if(NOT restored MATCHES "game 3 \\(Freecell\\)\n([^\n]*)")
  message(FATAL_ERROR "the killed run left no Freecell game:\n${restored}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL windowed_state)
  message(FATAL_ERROR "the game played before the focus went was not saved:\n${CMAKE_MATCH_1}\n${windowed_state}")
endif()
message(STATUS "focus loss saved the game before the run was killed")

# --seconds ending before the script does: the run says how many of its steps were left, from
# which line, and fails (headless, the whole script is played).
file(WRITE "${WORK}/long.script" "wait 0.5\ntap 10 10\nwait 5\ntap 20 20\ntap 30 30\n")
execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" "${VELMORA}" --window --virtual-clock
                        --data "${WORK}/short" ${nobackend} --game 3 --seed 5 --script "${WORK}/long.script" --seconds 1
                OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT errors MATCHES "--seconds 1 ended the window with 3 steps of the script left, from line 3")
  message(FATAL_ERROR "a script cut short by --seconds was not reported (exit ${status}):\n${text}\n${errors}")
endif()
message(STATUS "a script cut short by --seconds: exit ${status}")
