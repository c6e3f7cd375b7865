# Images, pixel formats and the software block decoders (no GL context needed).
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(RENDERER_TEST_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(RENDERER_TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(RENDERER_TEST_TIFF REQUIRED IMPORTED_TARGET libtiff-4)

velmora_test(engine_image_tests UNITY
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_texture_decoders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_pixel_format.cpp
  LIBS engine_renderer PkgConfig::RENDERER_TEST_PNG PkgConfig::RENDERER_TEST_JPEG
       PkgConfig::RENDERER_TEST_TIFF ZLIB::ZLIB)

# Textures, the texture cache and cube maps on the shared GL context.
velmora_test(engine_texture_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_texture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_texture_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_texture_cube.cpp
  LIBS engine_gl_test_fixture engine_renderer PkgConfig::RENDERER_TEST_PNG PkgConfig::RENDERER_TEST_JPEG
       PkgConfig::RENDERER_TEST_TIFF ZLIB::ZLIB
  ENV ${VELMORA_GL_TEST_ENV})
