# Tests of the Osmosis family, Chinese Solitaire and Australian Patience, Miss Milligan, Demons
# and Thieves, the La Belle Lucie family, Lady Jane, Zerline and the Texas games, and of the
# whole game table's solitaire games.
velmora_test(rules_osmosis_lucie_texas_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_osmosis_lucie_texas_deals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_osmosis_lucie_texas_moves.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_osmosis_lucie_texas_play.cpp
  LIBS rules)
