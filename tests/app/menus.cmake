# The main menu through the headless host: a game picked from the list is played, and the rules
# page opens over it; each step's snapshot is kept in WORK for a look.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/data" --backend-seed "${WORK}/no-seed.plist"
                        --game 0 --seed 3 --script "${SCRIPT}" --print-state --snapshot "${WORK}/menus.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmora exited with ${status}:\n${out}\n${errors}")
endif()
if(NOT out MATCHES "game 2 \\(Vegas Solitaire\\)")
  message(FATAL_ERROR "the game picked in the menu was not played:\n${out}")
endif()
foreach(step main-menu played rules)
  if(NOT EXISTS "${WORK}/menus-${step}.png")
    message(FATAL_ERROR "no snapshot of ${step}")
  endif()
endforeach()
