# A hold'em table started on an upright phone turns the screen to landscape; a solitaire game
# stays upright. Reads the snapshot's size from its PNG header.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(snapshot_size game out_w out_h)
  execute_process(COMMAND "${VELMORA}" --data "${WORK}/data${game}" --device phone --orientation portrait
                          --game ${game} --snapshot "${WORK}/${game}.png"
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velmora --game ${game} exited with ${status}:\n${text}\n${errors}")
  endif()
  file(READ "${WORK}/${game}.png" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 w)
  string(SUBSTRING "${header}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out_w} ${w} PARENT_SCOPE)
  set(${out_h} ${h} PARENT_SCOPE)
endfunction()

snapshot_size(71 w h)
if(NOT w GREATER h)
  message(FATAL_ERROR "the hold'em table stayed upright: ${w} x ${h}")
endif()
snapshot_size(3 w h)
if(NOT h GREATER w)
  message(FATAL_ERROR "a solitaire game was turned: ${w} x ${h}")
endif()
