# The slot machine, the alerts, custom images and the win sheet, as the board library ships them.
velmora_test(board_slot_alerts_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_spin_view_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_block_alert_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_custom_images.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_win_sheet.cpp
  LIBS board table platform_ui platform_foundation)
# The slot machine's strips and the alerts' pictures come from the bundle.
if(TARGET velmora_bundle)
  add_dependencies(board_slot_alerts_tests velmora_bundle)
endif()

# The desktop window: unit tests (the display or SDL's offscreen driver) and the windowed host
# under Xvfb, checked against the headless host's run of the same script.
if(TARGET platform_ui_sdl)
  velmora_test(board_window_tests OWN_ASAN_OPTIONS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sdl_window.cpp
    LIBS platform_ui_sdl platform_ui platform_foundation PkgConfig::VELMORA_SDL_GL velmora_gl_required
    # The display drivers SDL loads keep some memory until exit, from libraries the leak checker
    # cannot name; leak checking stays on for everything else.
    ENV ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS})
  # With Xlib the test reads what the X server shows in the window.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELMORA_TEST_X11 IMPORTED_TARGET x11)
  if(VELMORA_TEST_X11_FOUND)
    target_link_libraries(board_window_tests PRIVATE PkgConfig::VELMORA_TEST_X11)
    target_compile_definitions(board_window_tests PRIVATE VELMORA_TEST_X11)
  endif()
  find_program(VELMORA_XVFB_RUN xvfb-run)
  # The host's window entries against its X server check for leaks: what the host keeps of its own
  # to exit is a fault (the resize watch's GC once was); libraries that keep memory until exit
  # (Mesa, D-Bus, fontconfig) are left out by library in scripts/lsan.supp. Those that show the
  # engine's menus do not: memory kept by a GL driver module unloaded before exit has no library
  # name to leave out by.
  string(REPLACE "detect_leaks=0" "detect_leaks=1" VELMORA_WINDOW_ASAN "${VELMORA_ASAN_OPTIONS_NO_LEAKS}")
  set(VELMORA_WINDOW_SANITIZERS
      "ASAN_OPTIONS=${VELMORA_WINDOW_ASAN};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp")
  # Every Xvfb here runs with -noreset: by default the server resets when its last client goes
  # (a test's window closing), and a window opened during the reset could not reach the display.
  # On an X server of their own (what the X server shows is checked there), once with the changed
  # rectangles copied to the window, once with swaps of its surface, each chosen whatever the
  # driver, and once on the software path. xvfb-run -a started at the same moment may pick the
  # same display for two programs, and one's server can then go from under the other: every entry
  # that starts an Xvfb takes the lock velmora_window_xvfb, so they take turns (with each other,
  # not with the rest of the run).
  if(VELMORA_XVFB_RUN AND VELMORA_TEST_X11_FOUND)
    foreach(path copy swap software)
      if(path STREQUAL "software")
        set(chosen "VELMORA_SOFTWARE_WINDOW=1")
      else()
        set(chosen "VELMORA_GL_WINDOW=${path}")
      endif()
      add_test(NAME board_window_tests_x11_${path}
               COMMAND ${VELMORA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:board_window_tests>)
      set_tests_properties(board_window_tests_x11_${path} PROPERTIES
        ENVIRONMENT "ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};${chosen}" LABELS gtest
        RESOURCE_LOCK velmora_window_xvfb)
    endforeach()
    # On an X server without MIT-SHM (as over ssh -X or on some VNC servers), the paths that put
    # the window's image from the processor (copy, software) fall back to SDL's window surface and
    # the resize watch to a pixmap of the server's own: the rows that read what the server shows,
    # at a size, scaled and uncovered. The copy path asked for must be the one taken (without the
    # fallback it would give way to swaps, and show the same pictures).
    foreach(path copy software)
      if(path STREQUAL "software")
        set(chosen "VELMORA_SOFTWARE_WINDOW=1")
      else()
        set(chosen "VELMORA_GL_WINDOW=${path}")
      endif()
      add_test(NAME board_window_tests_x11_no_shm_${path}
               COMMAND ${VELMORA_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset -extension MIT-SHM"
                       $<TARGET_FILE:board_window_tests>
                       --gtest_filter=WindowFixture.SyntheticMouseEventsBecomeTouchesAndShowOnScreen:WindowFixture.NoSizeIsLargerThanTheScreenAndEachIsDrawnWhole:WindowFixture.UntilItsFrameIsDrawnANewSizeShowsTheLastFrameScaled:WindowFixture.AnUncoveredWindowIsDrawnAgain)
      set_tests_properties(board_window_tests_x11_no_shm_${path} PROPERTIES
        ENVIRONMENT "ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};${chosen}" LABELS gtest
        FAIL_REGULAR_EXPRESSION "presenting through OpenGL ES by swaps" RESOURCE_LOCK velmora_window_xvfb)
    endforeach()
    # On its X server with GL broken, a window of the GL path fails the program by the GL rule.
    add_test(NAME gl_required.board_window
             COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${VELMORA_XVFB_RUN};-a;-s;-screen 0 1280x1024x24 -noreset;$<TARGET_FILE:board_window_tests>;--gtest_filter=WindowFixture.SyntheticMouseEventsBecomeTouchesAndShowOnScreen"
                     -P ${VELMORA_GL_REQUIRED_SCRIPT})
    set_tests_properties(gl_required.board_window PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS}" RESOURCE_LOCK velmora_window_xvfb)
  endif()
  if(TARGET velmora AND VELMORA_XVFB_RUN)
    add_test(NAME board_windowed_host
             COMMAND ${CMAKE_COMMAND} -DVELMORA=$<TARGET_FILE:velmora> -DXVFB_RUN=${VELMORA_XVFB_RUN}
                     -DCOMPARE=$<TARGET_FILE:board_window_compare>
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/windowed_host
                     -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/windowed_game.touches
                     -P ${CMAKE_CURRENT_LIST_DIR}/windowed_host.cmake)
    set_tests_properties(board_windowed_host PROPERTIES
      ENVIRONMENT "ALSOFT_DRIVERS=null;ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}"
      TIMEOUT 300 RESOURCE_LOCK velmora_window_xvfb)
  endif()
  # A touched result bar of Poker Solitaire lights its hands in the window as headless. Like the
  # first frame's and the resize check below, it judges looks of paths the window's own tests run
  # under the sanitizers on the three paths: where the optimised build's run follows, it runs
  # there alone (VELMORA_REPEAT_RUNS, cmake/Velmora.cmake).
  if(TARGET velmora AND VELMORA_XVFB_RUN AND VELMORA_REPEAT_RUNS)
    add_test(NAME board_window_score_highlight
             COMMAND ${CMAKE_COMMAND} -DVELMORA=$<TARGET_FILE:velmora> -DXVFB_RUN=${VELMORA_XVFB_RUN}
                     -DCOMPARE=$<TARGET_FILE:board_window_compare>
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/window_score_highlight
                     -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/score_highlight.touches
                     -P ${CMAKE_CURRENT_LIST_DIR}/window_score_highlight.cmake)
    set_tests_properties(board_window_score_highlight PROPERTIES
      ENVIRONMENT "ALSOFT_DRIVERS=null;ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}"
      TIMEOUT 300 RESOURCE_LOCK velmora_window_xvfb)
  endif()
  # The window's first frame after a launch that turns it, as the X server shows it (window_watch
  # reads the server's picture from before the window is mapped).
  if(TARGET velmora AND VELMORA_XVFB_RUN AND VELMORA_TEST_X11_FOUND)
    if(VELMORA_REPEAT_RUNS)
      add_executable(board_window_watch ${CMAKE_CURRENT_LIST_DIR}/window_watch.cpp)
      target_compile_options(board_window_watch PRIVATE ${VELMORA_WARNINGS})
      target_include_directories(board_window_watch PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(board_window_watch PRIVATE PkgConfig::VELMORA_TEST_X11)
      add_test(NAME board_window_first_frame
               COMMAND ${CMAKE_COMMAND} -DVELMORA=$<TARGET_FILE:velmora> -DXVFB_RUN=${VELMORA_XVFB_RUN}
                       -DWATCH=$<TARGET_FILE:board_window_watch> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/window_first_frame
                       -P ${CMAKE_CURRENT_LIST_DIR}/window_first_frame.cmake)
      set_tests_properties(board_window_first_frame PROPERTIES
        ENVIRONMENT "ALSOFT_DRIVERS=null;ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}"
        TIMEOUT 300 RESOURCE_LOCK velmora_window_xvfb)
    endif()
    # The window resized from outside under a window manager, judged against the headless host's
    # pictures (scripts/check-window-resizes.sh); its short form on the three paths on a 3840x2160
    # screen, sharing the headless host's references: the launch's first size change a maximise
    # (and a restore) that SDL's connection never hears of (HOLD: SDL once missed it under load,
    # and only the window following the X server's size draws it), three sizes (1440x1080, 2880x2160 and one of another shape), a drag and
    # uncoverings. Its limits are kept on the wall clock less what the load took from the host,
    # the X server and the window manager (so the load does not move its verdict): the right
    # picture's allows for the sanitised host; the first scaled frame's, the X server's own, and
    # the host's idle time while a picture is owed do not.
    add_executable(board_window_resizes ${CMAKE_CURRENT_LIST_DIR}/window_resizes.cpp)
    # Its looks are timed: optimised, and not instrumented by the sanitizers, in every build.
    target_compile_options(board_window_resizes PRIVATE ${VELMORA_WARNINGS} -O2 -fno-sanitize=all)
    target_include_directories(board_window_resizes PRIVATE ${PROJECT_SOURCE_DIR})
    pkg_check_modules(VELMORA_TEST_XEXT REQUIRED IMPORTED_TARGET xext)
    target_link_libraries(board_window_resizes PRIVATE PkgConfig::VELMORA_TEST_X11 PkgConfig::VELMORA_TEST_XEXT
                                                       platform_graphics)
    find_program(VELMORA_XVFB Xvfb)
    find_program(VELMORA_OPENBOX openbox)
    if(VELMORA_XVFB AND VELMORA_OPENBOX AND VELMORA_REPEAT_RUNS)
      # The held first maximise needs the host's test hooks (VELMORA_TEST_HOOKS).
      if(VELMORA_TEST_HOOKS)
        set(held HOLD=1)
      else()
        set(held HOLD=0)
      endif()
      # The right picture's limit on the limit clock (the wall clock less the host's waits for a
      # processor: a host that works late is late, whatever the load): the optimised host's right
      # pictures in a round came within 0.71 s in 10 runs here, the sanitised host's take several
      # times that.
      # The launch's first maximise and restore may wait for an item of the work the launch put off
      # (the engine's start, up to 1.3 s of the host's CPU here): 6 s.
      if(VELMORA_SANITIZE)
        set(limit LIMIT=6)
      else()
        set(limit LIMIT=1.2)
      endif()
      # The swap path once more as a user's host runs it, unheld: its first maximise must be right
      # once SDL reads the size too, not only where only the window's own following draws it.
      add_test(NAME board_window_resizes
               COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-window-resizes.sh copy,swap,software,swap:unheld 1)
      set_tests_properties(board_window_resizes PROPERTIES
        ENVIRONMENT "VELMORA=$<TARGET_FILE:velmora>;RESIZES=$<TARGET_FILE:board_window_resizes>;SIZES=1440 1080,2880 2160,667 375;${held};${limit};FIRST_LIMIT=6;TAKE=1;SCALED=0.1;MAXIMISE=0;ALSOFT_DRIVERS=null;ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}"
        TIMEOUT 600 RESOURCE_LOCK velmora_window_xvfb)
    endif()
    # The host against its X server (tests/board/window_server.sh): the server killed under it, idle
    # and while it lays out a size, on the three paths, ends it cleanly, saved; SIGTERM before the
    # window opens and while it is idle is a quit; and what a resize to the screen's size asks of
    # the server on the three paths, in counts that no machine's speed, load or page-fault price
    # moves: the shared-memory segments it attaches (none: the host's are made once, at the
    # screen's size; a segment made anew at a size attaches two a resize and back) and the pages it
    # touches anew beside a window that keeps one shared-memory image at the screen's size (on the
    # copy and software paths none, against 1.26 frames of the size for a segment made anew). On
    # the swap path Mesa's software rasteriser hands the server every swap through the connection,
    # into request buffers whose pages the server's malloc may or may not reuse: its pages and the
    # server's CPU there are reported, not judged. The cost is the server's, whatever the host's
    # build: where the optimised build's run follows, it runs there alone (VELMORA_REPEAT_RUNS); the
    # sanitised host's resizes are run by the lost rows and the window's own tests.
    add_executable(board_window_server ${CMAKE_CURRENT_LIST_DIR}/window_server.cpp)
    target_compile_options(board_window_server PRIVATE ${VELMORA_WARNINGS} -O2 -fno-sanitize=all)
    target_include_directories(board_window_server PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(board_window_server PRIVATE PkgConfig::VELMORA_TEST_X11 PkgConfig::VELMORA_TEST_XEXT)
    # The window closed while resized from outside under openbox, grown there, and maximised beside a
    # plain window, looked at every few milliseconds (scripts/check-window-close.sh,
    # scripts/measure-window-grow.sh, scripts/measure-window-maximise.sh): run by hand, not by CTest.
    foreach(tool close grow maximise)
      add_executable(board_window_${tool} ${CMAKE_CURRENT_LIST_DIR}/window_${tool}.cpp)
      target_compile_options(board_window_${tool} PRIVATE ${VELMORA_WARNINGS} -O2 -fno-sanitize=all)
      target_include_directories(board_window_${tool} PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(board_window_${tool} PRIVATE PkgConfig::VELMORA_TEST_X11)
    endforeach()
    find_package(Threads REQUIRED)
    target_link_libraries(board_window_maximise PRIVATE PkgConfig::VELMORA_TEST_XEXT Threads::Threads)
    if(VELMORA_XVFB)
      set(VELMORA_WINDOW_SERVER_ENV
          "VELMORA=$<TARGET_FILE:velmora>;TOOL=$<TARGET_FILE:board_window_server>;ALSOFT_DRIVERS=null;${VELMORA_WINDOW_SANITIZERS};VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}")
      add_test(NAME board_window_server_lost COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_server.sh lost)
      add_test(NAME board_window_server_signal COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_server.sh signal)
      set_tests_properties(board_window_server_lost board_window_server_signal PROPERTIES
        ENVIRONMENT "${VELMORA_WINDOW_SERVER_ENV}" TIMEOUT 300 RESOURCE_LOCK velmora_window_xvfb)
      if(VELMORA_REPEAT_RUNS)
        add_test(NAME board_window_server_cost
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_server.sh cost --sizes "3840 2160" --rounds 3)
        set_tests_properties(board_window_server_cost PROPERTIES
          ENVIRONMENT "${VELMORA_WINDOW_SERVER_ENV};TOUCHED_swap=-1" TIMEOUT 300
          RESOURCE_LOCK velmora_window_xvfb)
      endif()
    endif()
  endif()
  # The enlarged window's main menu against the headless host's on a screen of that size.
  if(TARGET velmora AND TARGET menus AND VELMORA_XVFB_RUN)
    add_test(NAME board_window_resized_menu
             COMMAND ${CMAKE_COMMAND} -DVELMORA=$<TARGET_FILE:velmora> -DXVFB_RUN=${VELMORA_XVFB_RUN}
                     -DCOMPARE=$<TARGET_FILE:board_window_compare>
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/window_resized_menu
                     -P ${CMAKE_CURRENT_LIST_DIR}/window_resized_menu.cmake)
    set_tests_properties(board_window_resized_menu PROPERTIES
      ENVIRONMENT "ALSOFT_DRIVERS=null;ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS_NO_LEAKS};VELMORA_BUNDLE_DIR=${VELMORA_BUNDLE_DIR}"
      TIMEOUT 300 RESOURCE_LOCK velmora_window_xvfb)
  endif()
  add_executable(board_window_compare ${CMAKE_CURRENT_LIST_DIR}/window_compare.cpp)
  target_compile_options(board_window_compare PRIVATE ${VELMORA_WARNINGS})
  target_link_libraries(board_window_compare PRIVATE platform_graphics)
endif()
