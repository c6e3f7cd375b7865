# The batch player reads its options by the host's rule: a game that is no solitaire game, or a
# seed out of range, is refused with its message and exit status 2, never skipped or clamped.
foreach(case "--games;99;--games takes solitaire game numbers"
             "--first-seed;99999999999999999999;--first-seed needs a number from 0 to 4294967295")
  list(GET case 0 option)
  list(GET case 1 value)
  list(GET case 2 expected)
  execute_process(COMMAND "${PLAYER}" --deals 1 ${option} ${value} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(FIND "${err}" "${expected}" found)
  if(NOT rc EQUAL 2 OR found EQUAL -1)
    message(FATAL_ERROR "batch_player ${option} ${value}: exit status ${rc}, expected 2 and \"${expected}\":\n${out}${err}")
  endif()
endforeach()
