# Runs the windowed host under Xvfb with a touch script played as mouse events, then the headless
# host with the same script on a fresh data folder, and compares boards and pictures.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(common --game 3 --seed 5 --script "${SCRIPT}" --print-state --seconds 4)
run(windowed "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24" "${VELMORA}" --window --data "${WORK}/window"
    ${common} --snapshot "${WORK}/window.png")
run(headless "${VELMORA}" --headless --data "${WORK}/headless" ${common} --snapshot "${WORK}/headless.png")
run(untouched "${VELMORA}" --headless --data "${WORK}/untouched" --game 3 --seed 5 --print-state)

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
run(compared "${COMPARE}" "${WORK}/window.png" "${WORK}/headless.png")
message(STATUS "${compared}")
