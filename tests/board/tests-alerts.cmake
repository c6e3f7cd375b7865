# Board alerts through the launched controller, the image picker, the action sheet and the
# universal alert.
velmora_test(board_alerts_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_alerts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_wallpaper_shape.cpp
  LIBS board rules table artwork platform_services platform_media platform_ui platform_foundation)
# Crafted pictures of the picked-picture fuzz corpus are picked as a user would.
target_compile_definitions(board_alerts_tests PRIVATE
  VELMORA_PICKED_CORPUS="${PROJECT_SOURCE_DIR}/platform/graphics/fuzz/corpus-graphics_picked_image")
if(TARGET velmora_bundle)
  add_dependencies(board_alerts_tests velmora_bundle)
endif()
if(TARGET velmora)
  add_test(NAME board_host_picker
           COMMAND ${CMAKE_COMMAND} -DVELMORA=$<TARGET_FILE:velmora> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/host_picker
                   -P ${CMAKE_CURRENT_LIST_DIR}/host_picker.cmake)
  set_tests_properties(board_host_picker PROPERTIES
    ENVIRONMENT "ALSOFT_DRIVERS=null;VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}" TIMEOUT 120)
endif()
