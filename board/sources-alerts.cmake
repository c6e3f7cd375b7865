# Board alerts wired to the board controller, the action sheet and its overlay window, the
# universal alert wrapper and the image picker.
target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoardControllerAlerts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockActionSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImagePicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UniversalAlert.cpp)
