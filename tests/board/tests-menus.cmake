# The layer menus: side menu and panels, statistics and rules pages, win sheet.
velmora_test(board_menus_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_menus.cpp
  LIBS board rules table artwork platform_services platform_media platform_layers platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_menus_tests velmora_bundle)
endif()

# Every game, alert and control fits every screen; a win shows one win screen.
velmora_test(board_fits_tests SHARDS 3
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_fits.cpp
  LIBS board rules table poker artwork platform_services platform_media platform_layers platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_fits_tests velmora_bundle)
endif()
