# Tests of Red and Black, Royal Parade, Eagle Wing, the Baker's Dozen family, Bisley, the clock
# games and Captive Queens.
velmora_test(rules_redblack_bakers_clocks_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_redblack_bakers_clocks_deals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_redblack_bakers_clocks_moves.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_redblack_bakers_clocks_play.cpp
  LIBS rules)
