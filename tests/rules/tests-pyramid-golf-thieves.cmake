# Tests of the later rule families: Pyramid, Golf, Gaps, Memory, Accordion, the timed level
# games, Forty Thieves and Beleaguered Castle.
velmora_test(rules_pyramid_golf_thieves_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_pyramid_golf_thieves_deals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pyramid_golf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_gaps_accordion_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_thieves_castle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_solitaire_minute.cpp
  LIBS rules)
