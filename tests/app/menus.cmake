# The menus through the headless host on a first start (the message of the day is tapped away): a
# game picked from the list is played, its rules page opens and closes, and the first daily
# challenge starts from the challenge panel; each step's snapshot is kept in WORK for a look.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/data" --game 0 --seed 3 --script "${SCRIPT}" --print-state --snapshot "${WORK}/menus.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmora exited with ${status}:\n${out}\n${errors}")
endif()
# Vegas Solitaire (game 2), picked in the list, took its $52 stake; the challenge panel's first
# play button started challenge 0.
file(READ "${WORK}/data/Preferences.plist" prefs)
if(NOT prefs MATCHES "<key>startingMoney</key>[ \t\n]*<integer>-52</integer>")
  message(FATAL_ERROR "the game picked in the menu (Vegas Solitaire) was not played:\n${out}")
endif()
file(READ "${WORK}/data/analytics.log" events)
if(NOT events MATCHES "\"challenge_started_0\"")
  message(FATAL_ERROR "the first daily challenge did not start:\n${out}")
endif()
foreach(step main-menu played rules challenges challenge)
  if(NOT EXISTS "${WORK}/menus-${step}.png")
    message(FATAL_ERROR "no snapshot of ${step}")
  endif()
endforeach()
