# A first start on a fresh data folder shows the backend's message of the day; the second start
# on the same folder does not show it again.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

foreach(run first second)
  execute_process(COMMAND "${VELMORA}" --data "${WORK}/data" --print-state --snapshot "${WORK}/${run}.png"
                  OUTPUT_VARIABLE ${run} ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora exited with ${status}:\n${${run}}\n${errors}")
  endif()
endforeach()
if(NOT first MATCHES "message of the day: Welcome to Velmora Solitaire!")
  message(FATAL_ERROR "the first start showed no message of the day:\n${first}")
endif()
if(second MATCHES "message of the day")
  message(FATAL_ERROR "the second start showed the message of the day again:\n${second}")
endif()
