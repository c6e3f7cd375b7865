# A phone's window enlarged to 450 x 800 (the phone's shape, larger) is a screen of that size: the
# table, and the engine's main menu over it, are what the headless host shows on a phone whose
# screen is 450 x 800 (not the phone's 375 x 667 menu in a corner over bare wallpaper). Both at
# one pixel per point; the window on its virtual clock, so the menu's opening has ended in both.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Under a second of play before the menu opens in both runs: its statistics read the same.
file(WRITE "${WORK}/window.touches" "wait 0.2\nresize 450 800\nwait 0.3\ntap 225 760\nwait 2\n")
file(WRITE "${WORK}/headless.touches" "wait 0.5\ntap 225 760\nwait 2\n")
set(common --device phone --scale 1 --backend-seed "${WORK}/no-seed.plist" --game 3 --seed 5 --print-state)
run(windowed "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" "${VELMORA}" --window --virtual-clock
    --data "${WORK}/window" ${common} --script "${WORK}/window.touches" --seconds 4 --snapshot "${WORK}/window.png")
run(headless "${VELMORA}" --headless --screen 450x800 --data "${WORK}/headless" ${common}
    --script "${WORK}/headless.touches" --snapshot "${WORK}/headless.png")
foreach(name windowed headless)
  if(NOT ${name} MATCHES "main menu: up")
    message(FATAL_ERROR "the ${name} run did not open the main menu:\n${${name}}")
  endif()
endforeach()
if(NOT windowed MATCHES "table 450x800")
  message(FATAL_ERROR "the table was not laid out at the window's new size:\n${windowed}")
endif()
run(compared "${COMPARE}" "${WORK}/window.png" "${WORK}/headless.png")
message(STATUS "the enlarged window's main menu: ${compared}")

# A window far off the phone's shape (the free cells fell under the columns at 1000 x 211): the
# table keeps the phone's own size, shown whole between bars.
file(WRITE "${WORK}/wide.touches" "wait 0.2\nresize 1000 211\nwait 0.3\n")
run(wide "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" "${VELMORA}" --window --virtual-clock
    --data "${WORK}/wide" ${common} --script "${WORK}/wide.touches" --seconds 1)
if(NOT wide MATCHES "table 667x375")
  message(FATAL_ERROR "the table did not keep the phone's size in a window off its shape:\n${wide}")
endif()
