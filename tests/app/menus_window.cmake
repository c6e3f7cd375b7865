# The menus' script (menus_win.touches, its snapshot lines left out) played as mouse events in the
# desktop window under Xvfb, on the window's virtual clock: the option is turned off, the winnable
# deal is won by its stored moves and the win screen comes up, as in the headless host.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(READ "${SCRIPT}" script)
string(REGEX REPLACE "(^|\n)snapshot [^\n]*" "" script "${script}")
file(WRITE "${WORK}/window.touches" "${script}")
execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1600x1600x24 -noreset" "${VELMORA}" --window --virtual-clock
                        --data "${WORK}/data" --game 0 --seed 3 --script "${WORK}/window.touches"
                        --play-win "${POOLS}" --print-state --seconds 8 --snapshot "${WORK}/window.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the windowed host exited with ${status}:\n${out}\n${errors}")
endif()
foreach(expected "won: yes" "win screen: up" "options: autoplay off,")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the window run did not show \"${expected}\":\n${out}\n${errors}")
  endif()
endforeach()
