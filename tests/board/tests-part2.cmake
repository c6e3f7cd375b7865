velmora_test(board_part2_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_part2.cpp
  LIBS board rules table artwork platform_services platform_media platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_part2_tests velmora_bundle)
endif()
