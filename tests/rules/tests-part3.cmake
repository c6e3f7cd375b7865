# Tests of Red and Black, Royal Parade, Eagle Wing, the Baker's Dozen family, Bisley, the clock
# games and Captive Queens.
velmora_test(rules_games3_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_rules3_deals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_rules3_moves.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_rules3_play.cpp
  LIBS rules)
