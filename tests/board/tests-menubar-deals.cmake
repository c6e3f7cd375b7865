# The board controller's menu bar, dispatch, wallpapers, winnable deals, challenges, rebuild and
# the score layer.
velmora_test(board_menubar_deals_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_menubar_deals.cpp
  LIBS board rules table artwork platform_services platform_media platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_menubar_deals_tests velmora_bundle)
endif()
