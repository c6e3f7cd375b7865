# The menus through the headless host, on a first start (the message of the day is tapped away):
# an option changed in the options panel, then a deal from the winnable pool started from the main
# menu and won by its stored moves; the win screen comes up. The game is Montana, whose stored wins
# redeal with a shuffle: they replay only from the shuffles their own deal left. A second run on the same data folder
# has the option still in force. Each step's snapshot is kept in WORK for a look.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run(first "${VELMORA}" --headless --data "${WORK}/data" --game 20 --seed 3 --script "${SCRIPT}" --play-win "${POOLS}"
    --print-state --seconds 2 --snapshot "${WORK}/win.png")
if(NOT first MATCHES "won: yes\n")
  message(FATAL_ERROR "the winnable deal was not won:\n${first}")
endif()
if(NOT first MATCHES "\nwin screen: up\n")
  message(FATAL_ERROR "no win screen after the win:\n${first}")
endif()
if(NOT first MATCHES "options: autoplay off,")
  message(FATAL_ERROR "the options panel did not turn autoplay off:\n${first}")
endif()
foreach(step options main-menu winnable)
  if(NOT EXISTS "${WORK}/win-${step}.png")
    message(FATAL_ERROR "no snapshot of ${step}")
  endif()
endforeach()

run(second "${VELMORA}" --headless --data "${WORK}/data" --print-state --seconds 0)
if(NOT second MATCHES "options: autoplay off,")
  message(FATAL_ERROR "the option did not persist across a restart:\n${second}")
endif()
