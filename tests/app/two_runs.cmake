# Runs the host twice on one data folder and checks the second run restores the first's game.
# The first run is a first start on a fresh data folder, so it also shows the backend's message of
# the day; the second start on the same folder does not show it again.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_host out)
  execute_process(COMMAND "${VELMORA}" --data "${WORK}/data" ${ARGN}
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora ${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_host(first --game 3 --seed 5 --script "${SCRIPT}" --print-state --snapshot "${WORK}/first.png")
if(NOT first MATCHES "game 3 \\(Freecell\\)\n([^\n]*)")
  message(FATAL_ERROR "first run did not start Freecell:\n${first}")
endif()
set(state "${CMAKE_MATCH_1}")
if(NOT EXISTS "${WORK}/first.png")
  message(FATAL_ERROR "no snapshot written")
endif()

if(NOT first MATCHES "message of the day: Welcome to Velmora Solitaire!")
  message(FATAL_ERROR "the first start showed no message of the day:\n${first}")
endif()

run_host(second --print-state)
if(second MATCHES "message of the day")
  message(FATAL_ERROR "the second start showed the message of the day again:\n${second}")
endif()
if(NOT second MATCHES "game 3 \\(Freecell\\)\n([^\n]*)")
  message(FATAL_ERROR "second run did not restore Freecell:\n${second}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL state)
  message(FATAL_ERROR "second run restored another board:\n${state}\n${CMAKE_MATCH_1}")
endif()

execute_process(COMMAND "${VELMORA}" --data "${WORK}/data" --game 99 RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "--game 99 should be refused with status 2, got ${status}")
endif()
