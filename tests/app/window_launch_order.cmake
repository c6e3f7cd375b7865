# The window's launch order: the first frame is presented before the engine starts, before the
# menus' pictures are put to loading and before the audio device opens, and those follow it in
# that order (the steps of the host's --cpu-report, in the order they came). On the window's
# virtual clock, so a loaded machine runs the same frames.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1600x1600x24 -noreset" "${VELMORA}" --window --virtual-clock
                        --seconds 1 --device phone --data "${WORK}/data" --cpu-report "${WORK}/cpu.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the windowed host exited with ${status}:\n${out}\n${errors}")
endif()
file(STRINGS "${WORK}/cpu.txt" lines REGEX "^step_")
set(steps "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^step_(.*)_ms .*$" "\\1" step "${line}")
  list(APPEND steps "${step}")
endforeach()
if(NOT steps STREQUAL "first_frame;engine_start;preload;sound")
  message(FATAL_ERROR "the window's launch came in the order \"${steps}\", not first_frame;engine_start;preload;sound")
endif()
