# Image decoding against the libraries' own read loops, in the same program.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_IMAGE_PNG REQUIRED IMPORTED_TARGET libpng)
velmora_bench(bench_engine_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_image.cpp
  LIBS engine_renderer PkgConfig::BENCH_IMAGE_PNG)
