# The board's poker side: seat cards, the bank's services, the hold'em table and its bar, the slot
# machine and the poker buttons.
target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerPoker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerPokerBar.cpp)
target_link_libraries(board PUBLIC poker)
