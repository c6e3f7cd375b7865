# A day's wait with the main menu up through the headless host, in the script and as --seconds:
# each engine frame is work charged to the script budget (sixty a second), so both are refused
# before they run, naming the step, and the run ends at once with the menu still up. Charged by
# its seconds, either took about half an hour of processor time in the test build (the timeout
# here stands for that).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(READ "${MENU_SCRIPT}" script)
string(REGEX REPLACE "wait 60[ \t\r\n]*$" "wait 86400\n" script "${script}")
file(WRITE "${WORK}/day.touches" "${script}")
execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/data" --script "${WORK}/day.touches"
                        --seconds 86400 --print-state --snapshot "${WORK}/day.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 240)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "a day's wait with the menu up was not refused (exit ${status}):\n${out}\n${errors}")
endif()
string(REGEX MATCH "day.touches:([0-9]+): wait 86400 would cost about ([0-9]+) events" line "${errors}")
if(NOT line OR NOT CMAKE_MATCH_1 EQUAL 9 OR CMAKE_MATCH_2 LESS 5000000)
  message(FATAL_ERROR "the script's day of waiting was not refused at its line, by its frames:\n${errors}")
endif()
if(NOT errors MATCHES "velmora: --seconds 86400 would cost about [0-9]+ events")
  message(FATAL_ERROR "--seconds 86400 with the menu up was not refused:\n${errors}")
endif()
if(NOT out MATCHES "main menu: up" OR NOT EXISTS "${WORK}/day.png")
  message(FATAL_ERROR "the run did not end with its report and snapshot:\n${out}")
endif()
