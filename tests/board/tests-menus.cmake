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
# Where the optimised build's run follows (VELMORA_REPEAT_RUNS off, cmake/Velmora.cmake), the
# sanitised build runs the program's scenario rows alone (BoardFitsTest.*: a card held or a run in
# flight through a relayout, the longest piles, the alerts, the poker grid's result, the showdown,
# the win screen) and leaves its three sweeps of every game on every screen to the optimised run,
# which plays the same games and checks the same fits, comparing the relaunch at every step. The
# sweeps' code (every game's layout, play by the stored wins, relayouts, the relaunch compare) runs
# under the sanitizers in board_turns_tests, which plays every game on and lays each out again at
# another shape; what the sweeps add is the fits they judge, which the optimised run judges alike.
if(VELMORA_REPEAT_RUNS OR VELMORA_TEST_PER_CASE)
  set(fits_shards 6)
  set(fits_env ALSOFT_DRIVERS=null)
else()
  set(fits_shards 2)
  set(fits_env ALSOFT_DRIVERS=null GTEST_FILTER=BoardFitsTest.*)
endif()
velmora_test(board_fits_tests SHARDS ${fits_shards}
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_fits.cpp
  LIBS board autoplay rules table poker artwork platform_services platform_media platform_layers
       platform_foundation
  ENV ${fits_env})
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
