# The headless host's image picker: a picture given with --pick-image becomes the card back; a file
# that is not a picture is refused, reported by the exit status, and stores nothing.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(host status out)
  execute_process(COMMAND "${VELMORA}" --headless --backend-seed "${WORK}/no-seed.plist" ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  set(${status} "${result}" PARENT_SCOPE)
  set(${out} "${text}\n${errors}" PARENT_SCOPE)
endfunction()

# The picture to pick: the bundle's felt (a 960 x 640 PNG), so no host run is needed to make one.
set(picture "$ENV{VELMORA_BUNDLE_DIR}/table.png")
if(NOT EXISTS "${picture}")
  message(FATAL_ERROR "no picture to pick: ${picture}")
endif()

host(status text --data "${WORK}/picked" --game 3 --seed 5 --pick-image "${picture}" --pick-for back)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/picked/Documents/customBackground.png")
  message(FATAL_ERROR "the picked picture did not become the card back (${status}):\n${text}")
endif()

file(WRITE "${WORK}/notes.png" "not a picture")
host(status text --data "${WORK}/refused" --game 3 --seed 5 --pick-image "${WORK}/notes.png" --pick-for wallpaper)
if(status EQUAL 0 OR EXISTS "${WORK}/refused/Documents/customWallpaper.jpg" OR NOT text MATCHES "was not stored")
  message(FATAL_ERROR "a file that is not a picture was not refused (${status}):\n${text}")
endif()
