# The layer menus: side menu and panels, statistics and rules pages, win sheet.
velmora_test(board_menus_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_menus.cpp
  LIBS board rules table artwork platform_services platform_media platform_layers platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_menus_tests velmora_bundle)
endif()

# Every game, alert and control fits every screen, also as play goes on (stock taps and stored wins
# from the winnable pools, each game on one screen; VELMORA_FITS_FULL=1 plays every game on every
# screen); a win shows one win screen.
velmora_test(board_fits_tests SHARDS 6
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_fits.cpp
  LIBS board autoplay rules table poker artwork platform_services platform_media platform_layers
       platform_foundation)
# The sanitised build compares a game's table with its relaunch at every fourth step of play (the
# compare is about half of its play's cost there); the optimised build compares every step.
if(VELMORA_SANITIZE)
  set(fits_relaunch_every 4)
else()
  set(fits_relaunch_every 1)
endif()
target_compile_definitions(board_fits_tests PRIVATE
  VELMORA_POOL_DIR="${PROJECT_SOURCE_DIR}/resources/backend/winnable"
  VELMORA_FITS_RELAUNCH_EVERY=${fits_relaunch_every})
if(TARGET velmora_bundle)
  add_dependencies(board_fits_tests velmora_bundle)
endif()
