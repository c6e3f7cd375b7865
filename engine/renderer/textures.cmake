# Textures and images: pixel formats, image decoding (libpng, libjpeg, libtiff), the software
# block decoders, textures, the texture cache and cube maps.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ENGINE_RENDERER_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ENGINE_RENDERER_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ENGINE_RENDERER_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(ENGINE_RENDERER_TEX_GLES REQUIRED IMPORTED_TARGET glesv2)

list(APPEND ENGINE_RENDERER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NinePatchImageParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCube.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureDecoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureGL.cpp)
# platform_foundation: the PNG rule the application's picture decoder keeps too (PngRule.h).
list(APPEND ENGINE_RENDERER_PRIVATE_LIBS
  PkgConfig::ENGINE_RENDERER_PNG PkgConfig::ENGINE_RENDERER_JPEG PkgConfig::ENGINE_RENDERER_TIFF
  platform_foundation)
list(APPEND ENGINE_RENDERER_PUBLIC_LIBS engine_platform PkgConfig::ENGINE_RENDERER_TEX_GLES)
