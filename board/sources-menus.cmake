# The layer menus of the menu controller: side menu and panels, statistics and rules pages,
# win sheet with the winner banner.
target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MenuPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinnerLayer.cpp)
