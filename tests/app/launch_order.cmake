# The launch order, in the headless host and in the window: the table's first frame (headless, the
# table composited right after the launch; in the window, its first present) comes before
# anything it does not show. Up to it come only the launch's own steps (the host's start, the
# engine's application, the store opened, the statistics, the wallpaper, the game, the launch
# done); after it, and all of them, the store's whole-file check, the card faces, the sound files,
# the engine's start, the menus' pictures put to loading and the audio device, the last three in
# that order (the steps of the host's --cpu-report, in the order they came). Second launches on
# the same data folder, so the store exists and is checked. Both on the virtual clock, so a loaded
# machine runs the same frames.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The first launch, headless, seeds the data folder.
execute_process(COMMAND "${VELMORA}" --headless --seconds 0 --device phone --data "${WORK}/data"
                        --snapshot "${WORK}/first.png"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the first launch exited with ${status}:\n${out}\n${errors}")
endif()

function(check_launch_order host first_step)
  # The main thread's CPU at the first frame is part of the process's then (the resize benchmark
  # sets a resize against it).
  file(STRINGS "${WORK}/${host}.txt" frame REGEX "^first_frame_(main_)?ms ")
  string(REGEX MATCH "first_frame_ms ([0-9.]+)" ignored "${frame}")
  set(process "${CMAKE_MATCH_1}")
  string(REGEX MATCH "first_frame_main_ms ([0-9.]+)" ignored "${frame}")
  set(main "${CMAKE_MATCH_1}")
  if(main STREQUAL "" OR process STREQUAL "" OR main LESS_EQUAL 0 OR main GREATER process)
    message(FATAL_ERROR "${host}: the main thread's CPU at the first frame is \"${main}\", the process's \"${process}\"")
  endif()
  file(STRINGS "${WORK}/${host}.txt" lines REGEX "^step_")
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
  set(launch "${first_step};engine_app;store;statistics;wallpaper;game;launched")
  if(NOT before STREQUAL launch)
    message(FATAL_ERROR "${host}: before the first frame came \"${before}\", not ${launch}")
  endif()
  foreach(step store_check card_faces sound_files engine_start preload sound)
    list(FIND after "${step}" index)
    if(index EQUAL -1)
      message(FATAL_ERROR "${host}: \"${step}\" did not follow the first frame (after it came \"${after}\")")
    endif()
  endforeach()
  set(engine "")
  foreach(step IN LISTS after)
    if(step MATCHES "^(engine_start|preload|sound)$")
      list(APPEND engine "${step}")
    endif()
  endforeach()
  if(NOT engine STREQUAL "engine_start;preload;sound")
    message(FATAL_ERROR "${host}: the engine's start, its pictures and the audio device came as \"${engine}\"")
  endif()
endfunction()

execute_process(COMMAND "${VELMORA}" --headless --seconds 1 --device phone --data "${WORK}/data"
                        --snapshot "${WORK}/headless.png" --cpu-report "${WORK}/headless.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the headless host exited with ${status}:\n${out}\n${errors}")
endif()
check_launch_order(headless start)

if(XVFB_RUN)
  execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1600x1600x24 -noreset" "${VELMORA}" --window
                          --virtual-clock --seconds 1 --device phone --data "${WORK}/data"
                          --cpu-report "${WORK}/window.txt"
                  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the windowed host exited with ${status}:\n${out}\n${errors}")
  endif()
  check_launch_order(window window)
endif()
