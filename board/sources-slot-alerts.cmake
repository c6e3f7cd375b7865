# The slot machine, the block alert view, custom images and the win sheet.
target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SpinViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpinMachineView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockAlertView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinSheet.cpp)
