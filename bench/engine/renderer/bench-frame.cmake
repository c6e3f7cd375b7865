# A frame of card quads through the renderer against a raw GLES2 loop, in the same program.
velmora_bench(bench_engine_renderer_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_renderer_frame.cpp
  LIBS engine_renderer)
