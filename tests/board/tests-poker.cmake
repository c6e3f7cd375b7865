# Where the optimised build's run follows (VELMORA_REPEAT_RUNS off, cmake/Velmora.cmake), the
# sanitised build leaves the hold'em bar's hundred-hand soak to it (a third of the program's CPU
# under the sanitizers). Its code runs under the sanitizers in shorter rows: hands dealt and played
# through the bar, the bar rebuilt and turned mid-hand here, the rebuy in holdem_tests and its
# picture in artwork_tests. What the soak adds, a kept bar judged against a fresh one over a hundred
# hands, the optimised run judges alike.
set(poker_env ALSOFT_DRIVERS=null)
if(NOT VELMORA_REPEAT_RUNS AND NOT VELMORA_TEST_PER_CASE)
  list(APPEND poker_env GTEST_FILTER=-BoardPokerTest.HoldEmBarKeptThroughHandsAndTurnsShowsWhatAFreshBarShows)
endif()
velmora_test(board_poker_tests SHARDS 2
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_poker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_table_bars.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_device_turns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_game_end.cpp
  LIBS board poker rules table artwork autoplay platform_services platform_media platform_foundation
  ENV ${poker_env})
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
