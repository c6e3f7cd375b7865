velmora_test(board_backend_tests SHARDS 2
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_board_backend.cpp
  LIBS board rules table artwork platform_services platform_media platform_foundation)
if(TARGET velmora_bundle)
  add_dependencies(board_backend_tests velmora_bundle)
endif()
if(TARGET backend_seed_small)
  add_dependencies(board_backend_tests backend_seed_small)
  target_compile_definitions(board_backend_tests PRIVATE VELMORA_SMALL_BACKEND_SEED="${VELMORA_SMALL_BACKEND_SEED}")
endif()
