# Rule families of Pyramid, Golf, Gaps, Memory, Accordion, the timed level games, Forty
# Thieves and Beleaguered Castle, with the level files of the timed games.
target_sources(rules PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Accordian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Castle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Golf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LevelFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pyramid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolitaireMinute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThievesOfEgypt.cpp)

# Level files are read by the platform's event-driven XML reader; its corpus replays in CTest.
velmora_fuzzer(fuzz_level_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_level_file.cpp LIBS rules)

# The level files go into the bundle at configure time as well, so a build tree's bundle has
# them even before the resources target runs.
file(GLOB rulesLevelFiles CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/levels/level_*.xml)
foreach(levelFile IN LISTS rulesLevelFiles)
  get_filename_component(levelName ${levelFile} NAME)
  configure_file(${levelFile} ${VELMORA_BUNDLE_DIR}/${levelName} COPYONLY)
endforeach()
