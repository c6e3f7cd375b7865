# Converts a layout holding 3D, particle, armature and skeleton nodes with the build-time
# converter and checks the node options reached the csb: the readers' own strings appear only
# when the converter knows those node kinds.
execute_process(COMMAND "${CONVERTER}" "${IN}" "${OUT}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "layout_converter failed (${status}): ${errors}")
endif()
file(READ "${OUT}" csb HEX)
foreach(text "models/lantern.c3b" "armatures/walker.json" "effects/scripts/fire.pu")
  string(HEX "${text}" wanted)
  string(FIND "${csb}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the csb lacks \"${text}\": the converter skipped that node's options")
  endif()
endforeach()
