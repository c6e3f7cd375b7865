# The device options apply in one order whatever the order given: a scale before the device
# preset still holds, so the tablet's snapshot is 768 x 1024 pixels at one pixel per point.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(order "--scale;1;--device;tablet" "--device;tablet;--scale;1")
  execute_process(COMMAND "${VELMORA}" --headless ${order} --data "${WORK}/data" --seconds 0
                          --snapshot "${WORK}/shot.png"
                  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the host exited with ${status}:\n${out}\n${errors}")
  endif()
  # A PNG's width and height: two big-endian words from byte 16.
  file(READ "${WORK}/shot.png" size OFFSET 16 LIMIT 8 HEX)
  if(NOT size STREQUAL "0000030000000400")
    message(FATAL_ERROR "with ${order} the snapshot is not 768 x 1024 pixels: ${size}")
  endif()
endforeach()
