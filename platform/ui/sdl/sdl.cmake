# The desktop window: SDL2 backend of the views.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_SDL2 IMPORTED_TARGET sdl2)
# The window presents through OpenGL ES 2.0 on EGL.
pkg_check_modules(VELMORA_SDL_GL IMPORTED_TARGET GLOBAL egl glesv2)
if(VELMORA_SDL2_FOUND AND VELMORA_SDL_GL_FOUND)
  velmora_library(platform_ui_sdl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SdlWindow.cpp
    PUBLIC_LIBS platform_ui platform_layers platform_foundation
    PRIVATE_LIBS PkgConfig::VELMORA_SDL2 PkgConfig::VELMORA_SDL_GL)
endif()
