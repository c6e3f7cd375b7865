# A short seeded strength table of the poker AI's parameter sets (a few seconds): the tool runs to
# the end, prints one row of numbers per set, and gives the same table on one thread and on three
# (a match's deals depend only on the seed and the deal's number). The shortest match the tool
# plays is played too: 8 hands are two deals, fewer than three threads, so one thread has none.
#   cmake -DPOKER_SIM=<poker_sim> -P short_match.cmake
foreach(hands 200 8)
  foreach(threads 1 3)
    set(run "poker_sim --hands ${hands} --threads ${threads}")
    execute_process(COMMAND ${POKER_SIM} --hands ${hands} --seed 3 --threads ${threads}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "${run} failed (${code}):\n${out}\n${err}")
    endif()
    foreach(set 2 3 4 5 6 7 8)
      if(NOT out MATCHES "\n\\| set ${set} \\| [^\n]*[0-9] \\|\n")
        message(FATAL_ERROR "${run}: no row for set ${set}:\n${out}")
      endif()
    endforeach()
    if(out MATCHES "nan|inf")
      message(FATAL_ERROR "${run}: a result is not a number:\n${out}")
    endif()
    set(out${threads} "${out}")
  endforeach()
  if(NOT out1 STREQUAL out3)
    message(FATAL_ERROR "--hands ${hands}: one thread and three give different tables:\n${out1}\n${out3}")
  endif()
  message(STATUS "${out1}")
endforeach()
