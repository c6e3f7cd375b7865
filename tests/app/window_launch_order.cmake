# The window's launch order: the first frame is presented before anything it does not show. Up to
# it come only the launch's own steps (the window, the engine's application, the store opened, the
# statistics, the wallpaper, the game, the launch done); after it, and all of them, the store's
# whole-file check, the card faces, the sound files, the engine's start, the menus' pictures put to
# loading and the audio device, the last three in that order (the steps of the host's --cpu-report,
# in the order they came). A second launch on the same data folder, so the store exists and is
# checked. On the window's virtual clock, so a loaded machine runs the same frames.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The first launch, headless, seeds the data folder.
execute_process(COMMAND "${VELMORA}" --headless --seconds 0 --device phone --data "${WORK}/data"
                        --snapshot "${WORK}/first.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the first launch exited with ${status}:\n${out}\n${errors}")
endif()
execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1600x1600x24 -noreset" "${VELMORA}" --window --virtual-clock
                        --seconds 1 --device phone --data "${WORK}/data" --cpu-report "${WORK}/cpu.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the windowed host exited with ${status}:\n${out}\n${errors}")
endif()
file(STRINGS "${WORK}/cpu.txt" lines REGEX "^step_")
set(before "")
set(after "")
set(list before)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^step_(.*)_ms .*$" "\\1" step "${line}")
  if(step STREQUAL "first_frame")
    set(list after)
  else()
    list(APPEND ${list} "${step}")
  endif()
endforeach()
set(launch "window;engine_app;store;statistics;wallpaper;game;launched")
if(NOT before STREQUAL launch)
  message(FATAL_ERROR "before the first frame came \"${before}\", not ${launch}")
endif()
foreach(step store_check card_faces sound_files engine_start preload sound)
  list(FIND after "${step}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "\"${step}\" did not follow the first frame (after it came \"${after}\")")
  endif()
endforeach()
set(engine "")
foreach(step IN LISTS after)
  if(step MATCHES "^(engine_start|preload|sound)$")
    list(APPEND engine "${step}")
  endif()
endforeach()
if(NOT engine STREQUAL "engine_start;preload;sound")
  message(FATAL_ERROR "the engine's start, its pictures and the audio device came as \"${engine}\"")
endif()
