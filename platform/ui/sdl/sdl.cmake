# The desktop window: SDL2 backend of the views.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_SDL2 IMPORTED_TARGET sdl2)
# The window presents through OpenGL ES 2.0 on EGL.
pkg_check_modules(VELMORA_SDL_GL IMPORTED_TARGET GLOBAL egl glesv2)
if(VELMORA_SDL2_FOUND AND VELMORA_SDL_GL_FOUND)
  # SDL's headers only: SdlLoader.cpp loads the library at the first SDL call (see there), so a
  # program that never opens a window never loads SDL and the libraries it depends on.
  velmora_library(platform_ui_sdl NO_UNITY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SdlWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/GlPresenter.cpp
            ${CMAKE_CURRENT_LIST_DIR}/EventPump.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowPresenter.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SdlLoader.cpp ${CMAKE_CURRENT_LIST_DIR}/X11Map.cpp
            ${CMAKE_CURRENT_LIST_DIR}/X11Resize.cpp ${CMAKE_CURRENT_LIST_DIR}/X11Lost.cpp
            ${CMAKE_CURRENT_LIST_DIR}/X11HeldConfigures.cpp ${CMAKE_CURRENT_LIST_DIR}/X11Image.cpp
            ${CMAKE_CURRENT_LIST_DIR}/X11Calls.cpp ${CMAKE_CURRENT_LIST_DIR}/GlStart.cpp
    PUBLIC_LIBS platform_ui platform_layers platform_foundation
    PRIVATE_LIBS PkgConfig::VELMORA_SDL_GL ${CMAKE_DL_LIBS})
  target_include_directories(platform_ui_sdl SYSTEM PRIVATE ${VELMORA_SDL2_INCLUDE_DIRS})
  # The checks' hold on SDL's configures and their hook in the resize watch are compiled in only
  # for the test builds.
  if(VELMORA_TEST_HOOKS)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/X11HeldConfigures.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/X11Resize.cpp PROPERTIES
      COMPILE_DEFINITIONS VELMORA_TEST_HOOKS=1)
  endif()
  target_compile_options(platform_ui_sdl PRIVATE ${VELMORA_SDL2_CFLAGS_OTHER})
endif()
