# Board controller: menu bar, score layer, wallpapers and movies, winnable deals,
# challenges, rebuild and rotation, menu-bit dispatch.
find_package(ZLIB REQUIRED)
target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerChallenges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerDeals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerMenuBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerRotation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerWallpaper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DealCompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuControllerDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MoviePlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScoreLayer.cpp)
target_link_libraries(board PRIVATE artwork ZLIB::ZLIB)
