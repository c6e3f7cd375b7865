# Long waits through the headless host: a day at the table alone, then with the main menu up
# 10,000 s in the script and a day as --seconds. At the table only the game clock ticks (the
# engine's stopped loop sleeps): the day fits the script budget and costs a few seconds. With the
# menu up each engine frame is work charged to the budget (sixty a second), so both later waits
# are refused before they run, naming the step, and the run ends at once with the menu still up.
# Charged by its seconds, a day with the menu took about half an hour of processor time in the
# test build (the timeout here stands for that); a day at the table, with the stopped loop
# ticking, 40 s.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(READ "${MENU_SCRIPT}" script)
string(REGEX REPLACE "wait 60[ \t\r\n]*$" "wait 10000\n" script "${script}")
# The table's day goes before the tap that opens the menu (the one followed by "wait 1.5").
string(REGEX REPLACE "\n(tap [0-9]+ [0-9]+\nwait 1.5)" "\nwait 86400\n\\1" day "${script}")
if(day STREQUAL script)
  message(FATAL_ERROR "menu_wait.touches no longer opens the menu with a tap and \"wait 1.5\"")
endif()
file(WRITE "${WORK}/day.touches" "${day}")
execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/data" --script "${WORK}/day.touches"
                        --seconds 86400 --print-state --snapshot "${WORK}/day.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 240)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "a long wait with the menu up was not refused (exit ${status}):\n${out}\n${errors}")
endif()
string(REGEX MATCH "day.touches:([0-9]+): wait [0-9]+ would cost about ([0-9]+) events" line "${errors}")
if(NOT line OR NOT CMAKE_MATCH_1 EQUAL 10 OR CMAKE_MATCH_2 LESS 600000)
  message(FATAL_ERROR "the table's day did not fit, or the menu's wait was not refused by its frames:\n${errors}")
endif()
if(NOT errors MATCHES "velmora: --seconds 86400 would cost about [0-9]+ events")
  message(FATAL_ERROR "--seconds 86400 with the menu up was not refused:\n${errors}")
endif()
if(NOT out MATCHES "main menu: up" OR NOT EXISTS "${WORK}/day.png")
  message(FATAL_ERROR "the run did not end with its report and snapshot:\n${out}")
endif()
