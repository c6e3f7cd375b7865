# Two pool runs into a fresh folder: the first makes the pool file, the second adds to it. Each
# run saves after every win, and the header must still name each run once with the file's count.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
set(file "${DIR}/winnable07.txt")

function(run_pool seed deals)
  execute_process(COMMAND "${PLAYER}" --games 7 --first-seed ${seed} --deals ${deals} --solve 5000
                          --pool "${DIR}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "batch_player --first-seed ${seed} exited with ${rc}")
  endif()
endfunction()

function(expect_header expected)
  file(STRINGS "${file}" lines)
  list(GET lines 0 header)
  if(NOT header STREQUAL expected)
    message(FATAL_ERROR "pool header is\n  ${header}\nexpected\n  ${expected}")
  endif()
endfunction()

run_pool(90000 2)
expect_header("# RoyalParade: 2 proven deals (batch_player: 2 deals from seed 90000, solver 5000)")
run_pool(90002 2)
expect_header("# RoyalParade: 4 proven deals (batch_player: 2 deals from seed 90000, solver 5000; 2 deals from seed 90002, solver 5000)")
