# Engine core, files and data: file utilities, compressed containers and base64, the SAX XML
# parser and the TGA reader (zlib, minizip, tinyxml2).
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(ENGINE_CORE_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ENGINE_CORE_TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)

list(APPEND ENGINE_CORE_SOURCES
  Base64.cpp
  FileUtils.cpp
  SAXParser.cpp
  TgaImage.cpp
  ZipUtils.cpp)
list(APPEND ENGINE_CORE_PRIVATE_LIBS
  ZLIB::ZLIB PkgConfig::ENGINE_CORE_MINIZIP PkgConfig::ENGINE_CORE_TINYXML2)
