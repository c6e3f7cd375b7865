# The alerts and the slot machine stand apart from the rest of the board controller, so their
# tests compile those sources directly and link only what they use.
set(VELMORA_BOARD_PART3_SOURCES
  ${PROJECT_SOURCE_DIR}/board/SpinViewController.cpp
  ${PROJECT_SOURCE_DIR}/board/BlockAlertView.cpp)
velmora_test(board_part3_tests
  SOURCES
    ${VELMORA_BOARD_PART3_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/test_spin_view_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_block_alert_view.cpp
  LIBS table platform_ui platform_foundation)
