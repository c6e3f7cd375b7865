# The engine's frame over the table in the host's snapshot: the same game with and without the
# engine's statistics shown; the checker compares the two pictures.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(run plain stats)
  set(extra "")
  if(run STREQUAL "stats")
    set(extra --engine-stats)
  endif()
  execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/${run}" --game 0 --seed 7 ${extra}
                          --snapshot "${WORK}/${run}.png"
                  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora exited with ${status}:\n${out}\n${errors}")
  endif()
endforeach()
execute_process(COMMAND "${CHECK}" "${WORK}/plain.png" "${WORK}/stats.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${out}${errors}")
endif()
