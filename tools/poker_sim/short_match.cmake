# A short seeded strength table of the poker AI's parameter sets (a few seconds): the tool runs to
# the end, prints one row per set, and gives the same table on one thread and on three (a match's
# deals depend only on the seed and the deal's number).
#   cmake -DPOKER_SIM=<poker_sim> -P short_match.cmake
foreach(threads 1 3)
  execute_process(COMMAND ${POKER_SIM} --hands 200 --seed 3 --threads ${threads}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out${threads} ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "poker_sim --threads ${threads} failed (${code}):\n${out${threads}}\n${err}")
  endif()
endforeach()
foreach(set 2 3 4 5 6 7 8)
  if(NOT out1 MATCHES "\n\\| set ${set} \\| [^\n]*[0-9] \\|\n")
    message(FATAL_ERROR "no row for set ${set}:\n${out1}")
  endif()
endforeach()
if(out1 MATCHES "nan|inf")
  message(FATAL_ERROR "a result is not a number:\n${out1}")
endif()
if(NOT out1 STREQUAL out3)
  message(FATAL_ERROR "one thread and three give different tables:\n${out1}\n${out3}")
endif()
message(STATUS "${out1}")
