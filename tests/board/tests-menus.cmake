# The layer menus: side menu and panels, statistics and rules pages, win sheet.
velmora_test(board_menus_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_menus.cpp
  LIBS board rules table artwork platform_services platform_media platform_layers platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_menus_tests velmora_bundle)
endif()
