# Tests of the engine core's files and data units (zip utilities, base64, TGA, SAX parser).
find_package(ZLIB REQUIRED)
velmora_test(engine_core_files_tests UNITY
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_zip_utils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tga_image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_sax_parser.cpp
  LIBS engine_core ZLIB::ZLIB)
