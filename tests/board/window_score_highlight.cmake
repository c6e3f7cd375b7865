# A finger on a result bar of a finished Poker Solitaire grid, in the window under Xvfb and
# headless: half a second into the highlight the window shows the pair lit as the headless
# snapshot does, and the table once the highlight is over differs from it (the highlight was
# drawn, not only run). Both on the virtual clock at one pixel per point.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited with ${status}:\n${text}\n${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(common --backend-seed "${WORK}/no-seed.plist" --game 74 --seed 5 --scale 1 --script "${SCRIPT}")
run(windowed "${XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset" "${VELMORA}" --window --virtual-clock
    --data "${WORK}/window" ${common} --seconds 40 --snapshot "${WORK}/window.png")
run(headless "${VELMORA}" --headless --data "${WORK}/headless" ${common} --snapshot "${WORK}/headless.png")
run(compared "${COMPARE}" "${WORK}/window-lit.png" "${WORK}/headless-lit.png")
message(STATUS "window-lit: ${compared}")
execute_process(COMMAND "${COMPARE}" "${WORK}/window-lit.png" "${WORK}/window-after.png" OUTPUT_VARIABLE same
                RESULT_VARIABLE same_status)
if(same_status EQUAL 0)
  message(FATAL_ERROR "the window showed no highlight half a second after the touch: ${same}")
endif()
