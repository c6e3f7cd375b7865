velmora_test(board_poker_tests SHARDS 2
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_poker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_table_bars.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_device_turns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_game_end.cpp
  LIBS board poker rules table artwork autoplay platform_services platform_media platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_poker_tests velmora_bundle)
endif()
# Every game played on through device turns against the same play without them, and turned or
# resized against the same state laid out fresh (see the file).
velmora_test(board_turns_tests SHARDS 3
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_turns_play_on.cpp
  LIBS board poker rules table artwork autoplay platform_services platform_media platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_turns_tests velmora_bundle)
endif()
