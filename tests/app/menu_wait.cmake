# A wait with the main menu up through the headless host: the engine steps and visits its scene
# every frame of the wait, but draws only the frames a snapshot shows (the script's and the final
# one), which still show the menu. Drawing every frame cost more than a second of processor time
# per second waited. The counts come from --cpu-report.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${VELMORA}" --headless --data "${WORK}/data" --script "${SCRIPT}" --print-state
                        --snapshot "${WORK}/wait.png" --cpu-report "${WORK}/cpu.txt"
                OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmora exited with ${status}:\n${out}\n${errors}")
endif()
if(NOT out MATCHES "main menu: up")
  message(FATAL_ERROR "the main menu is not up at the end:\n${out}")
endif()
file(READ "${WORK}/cpu.txt" report)
if(NOT report MATCHES "engine_frames ([0-9]+)\n" OR CMAKE_MATCH_1 LESS 3600)
  message(FATAL_ERROR "the engine did not step every frame of the wait:\n${report}")
endif()
if(NOT report MATCHES "engine_frames_drawn ([0-9]+)\n" OR CMAKE_MATCH_1 GREATER 2)
  message(FATAL_ERROR "frames nobody sees were drawn (2 snapshots):\n${report}")
endif()
foreach(shot wait-main-menu wait)
  if(NOT EXISTS "${WORK}/${shot}.png")
    message(FATAL_ERROR "no snapshot ${shot}.png")
  endif()
endforeach()
