# Board alerts through the launched controller, the image picker, the action sheet and the
# universal alert.
velmora_test(board_alerts_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_alerts.cpp
  LIBS board rules table artwork platform_services platform_media platform_ui platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_alerts_tests velmora_bundle)
endif()
