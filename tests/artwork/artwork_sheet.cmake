# The contact-sheet tool: a named artwork becomes a PNG file; an unknown name is refused with
# status 1 and a message naming it, and writes nothing.
file(REMOVE_RECURSE "${WORK}")

execute_process(COMMAND "${SHEET}" --name drawFoldMenuWithFrame --size 88x44 --scale 2 --out "${WORK}/named"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB written "${WORK}/named/*.png")
if(NOT status EQUAL 0 OR NOT written)
  message(FATAL_ERROR "no picture written (status ${status}):\n${out}${err}")
endif()
file(READ "${written}" header LIMIT 8 HEX)
if(NOT header STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${written} is not a PNG file")
endif()

execute_process(COMMAND "${SHEET}" --name noSuchArtwork --out "${WORK}/unknown"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB written "${WORK}/unknown/*")
if(NOT status EQUAL 1 OR NOT err MATCHES "no artwork named noSuchArtwork" OR written)
  message(FATAL_ERROR "an unknown name was not refused cleanly (status ${status}):\n${out}${err}")
endif()
