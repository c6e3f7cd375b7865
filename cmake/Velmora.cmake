# Shared build settings and the helpers every folder uses to declare its targets.

set(VELMORA_WARNINGS -Wall -Wextra)
if(VELMORA_WERROR)
  list(APPEND VELMORA_WARNINGS -Werror)
endif()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # clang's undefined-behaviour checks reach into system headers GCC's do not; what they report
  # there that is not ours to mend is left out by cmake/ubsan.ignorelist, each entry with its reason.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/ubsan.ignorelist)
  endif()
  # No code for AddressSanitizer's stack-use-after-return check: it only works when
  # detect_stack_use_after_return is set at run time, which no run sets, and its code at every
  # function entry costs the sanitised compiles about a twentieth of their CPU.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize-address-use-after-return=never)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(--param=asan-use-after-return=0)
  endif()
  # The sanitised programs link position-dependent (-no-pie; their objects stay as they are): as
  # position-independent executables the sanitizers' descriptors of every global, type and
  # source location make close to two million relative relocations in a large test program
  # (40 MB), which the linker writes and each start of the program applies again, and the
  # programs are a quarter larger. Only executables get it: clang warns about it on a shared
  # library's link line.
  add_link_options(-fsanitize=address,undefined "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>")
  # The sanitised programs drop the sections nothing uses (--gc-sections). clang links its sanitizer
  # runtime whole into each program, with a 4 MB table of another sanitizer's (origin tracking) that
  # AddressSanitizer never touches; LeakSanitizer's exit scan reads every global, so each process
  # paid about 1,000 page faults for it (over a quarter of a trivial test program's, 30 ms on a
  # machine whose faults cost 25 µs). Symbols a shared library resolves in the program stay, as
  # they are roots of the collection.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--gc-sections>")
  # Keep sanitised builds quick to run without losing line numbers.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-O1)
    # The test build keeps line tables and function names (all a sanitizer report or a backtrace
    # needs) but no descriptions of local variables: at -O1 tracking those costs about a fifth of
    # a library's compile time, and the objects are half the size to link. -DVELMORA_DEBUG_INFO=-g
    # brings them back for a debugger session.
    set(VELMORA_DEBUG_INFO "-g1" CACHE STRING "Debug information flag of the sanitizer Debug build")
    string(REGEX REPLACE "(^| )-g( |$)" " " CMAKE_C_FLAGS_DEBUG "${CMAKE_C_FLAGS_DEBUG}")
    string(REGEX REPLACE "(^| )-g( |$)" " " CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
    add_compile_options(${VELMORA_DEBUG_INFO})
    # The tests' and benchmarks' own code compiles at -O0: the optimiser spends most of a test
    # build on long TEST bodies full of assertions (-O0 halves their compile time), while the
    # libraries they exercise keep -O1, so the tests run about as fast.
    set(VELMORA_TEST_OPTIMIZE -O0)
    set(VELMORA_BENCH_OPTIMIZE -O0)
    # So do the libraries the test runs spend little of their time in: the engine's, the menus',
    # and the platform's views, services and media. Under the sanitizers -O1 triples their compile
    # (engine_scene: about 90 CPU-s against 27; these libraries together about 8 CPU-minutes of a
    # clean build at -O1), while their tests' runs grow by about a minute. The libraries the long
    # entries play through (table, rules, autoplay, board, artwork, poker, the platform's
    # foundation, graphics and layers) keep -O1.
    set(VELMORA_SANITISED_O0_FOLDERS engine menus platform/ui platform/services platform/media)
  endif()
endif()

# An optimised build without sanitizers that builds the tests (scripts/test.sh's optimised test
# build) tests the libraries as they ship, at the build type's level. The tests' own code (test
# files, fuzz replay drivers) compiles at -O0 there too: at -O3 GCC spends about four fifths of a
# large test program's compile on its TEST bodies (board_tests: 98 CPU-s at -O3, 21 at -O0), which
# ship nowhere. Benchmarks keep the build's level.
if(NOT VELMORA_SANITIZE AND NOT VELMORA_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(VELMORA_OPTIMISED_TESTS ON)
  set(VELMORA_TEST_OPTIMIZE -O0)
else()
  set(VELMORA_OPTIMISED_TESTS OFF)
endif()

# Where the optimised build's run follows the sanitised one's (scripts/test.sh runs both and
# configures the sanitised build with -DVELMORA_SANITISED_REPEATS=OFF), the sanitised build leaves
# out the runs that only repeat what the optimised one plays: the host's scripted runs whose paths
# the sanitised test programs already run in process, most of the batch player's quick deals, and
# board_fits_tests' sweeps of every game on every screen. A sanitised host start costs about ten
# times the page faults of an optimised one. tests/app, the window's entries (tests/board),
# tests/board/tests-menus.cmake and tests/rules say which runs stay and why; every run left out
# still runs in the optimised build.
# VELMORA_REPEAT_RUNS is ON where they are registered.
option(VELMORA_SANITISED_REPEATS "A sanitised build also registers the runs the optimised build repeats" ON)
if(VELMORA_SANITIZE AND NOT VELMORA_SANITISED_REPEATS)
  set(VELMORA_REPEAT_RUNS OFF)
else()
  set(VELMORA_REPEAT_RUNS ON)
endif()

# The optimised test build compiles the tests' own code (every target under tests/, the fuzz
# replays) with clang where it is installed, while the libraries stay with the build's compiler as
# they ship (GCC). At -O0 GCC takes about half as long again as clang for a test file with the same
# precompiled header (board_tests: 11.0 CPU-s against 7.5); the test code's compiles and links
# took 13.6 CPU-minutes with GCC and 8.7 with clang, side by side on the same machine. Both
# compilers use the same standard library, so the objects link together. GCC then reads no test
# file in CI (clang's warnings hold for them in both builds); -DVELMORA_OPTIMISED_TEST_CXX= (empty)
# compiles them with the build's own compiler again.
if(VELMORA_OPTIMISED_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(VELMORA_CLANGXX NAMES clang++)
  set(VELMORA_OPTIMISED_TEST_CXX "${VELMORA_CLANGXX}" CACHE FILEPATH
      "C++ compiler of the optimised test build's test code (empty: the build's compiler)")
endif()

if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  # Undefined behaviour is a finding, as a crash is: no recovery, and only the checks
  # cmake/ubsan.ignorelist leaves out (each with its reason) are not reported.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/ubsan.ignorelist
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# GCC keeps its default garbage collection (it collects once its heap passes 128 MB): a larger
# threshold (--param=ggc-min-heapsize) saves no CPU measurable in the libraries' unity batches, the
# only large files GCC compiles in CI, and costs each of them a fifth more page faults (30,000-40,000
# of 120,000-175,000), dear where faults are.

# Link with lld where it is installed (scripts/setup.sh installs it): the test programs are large
# sanitised executables, and lld links them several times faster than the default linker.
# -DVELMORA_LINKER=default keeps the compiler's own choice.
if(NOT DEFINED VELMORA_LINKER)
  find_program(VELMORA_LLD ld.lld)
  if(VELMORA_LLD)
    set(VELMORA_LINKER lld)
  else()
    set(VELMORA_LINKER default)
  endif()
endif()
set(VELMORA_LINKER "${VELMORA_LINKER}" CACHE STRING "Linker for -fuse-ld (lld, mold, bfd, gold) or default")
if(NOT VELMORA_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${VELMORA_LINKER})
endif()
# lld links on every core by default; in a parallel build the cores are already busy with other
# steps, and its threads then cost about two fifths more CPU than one thread for about the same
# wall time. 0 leaves lld's own choice (quicker for a lone relink on an idle machine).
set(VELMORA_LINK_THREADS 1 CACHE STRING "Threads of each lld link (0: lld's default, every core)")
if(VELMORA_LINKER STREQUAL "lld" AND VELMORA_LINK_THREADS GREATER 0)
  add_link_options(-Wl,--threads=${VELMORA_LINK_THREADS})
endif()

# Where the assembled application bundle lives in the build tree; hosts and tests find
# resources here unless a path option overrides it.
set(VELMORA_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundle" CACHE INTERNAL "")

# Unity batches. A target of several files compiles them in batches of up to N files, in the order
# listed: the standard library, engine and project headers (and their templates) are then compiled
# once per batch instead of once per file, which costs about a third of the CPU time. The files of
# one target must then not reuse names in their unnamed namespaces or static functions. A file that
# cannot share a batch yet (a clash still to rename) stays out with
#   set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# in its folder; NO_UNITY keeps a whole target file by file, and -DVELMORA_UNITY=OFF the whole build
# (to check that every file includes what it uses). A batch's contents depend only on the source
# list, so a warm compiler cache still serves them. A library compiles as one batch: each batch
# generates again the code of every inline and template function its files use, which at the test
# build's -O1 is most of its time, so a library of 35 files costs about two fifths less CPU as one
# batch than as three of 16 (board: 133 s in three, 86 s in one), and a file-local name two of its
# files share then fails its own build. A change to one file recompiles the whole library (about
# 1.5 minutes for the largest); -DVELMORA_LIBRARY_UNITY_BATCH=16 splits them again.
option(VELMORA_UNITY "Compile libraries, tools and the larger test programs in unity batches" ON)
set(VELMORA_LIBRARY_UNITY_BATCH 0 CACHE STRING "Library and tool files per unity batch (0: one batch per target)")
# Test programs compile at -O0, where a batch costs less to repeat: one batch per program saves about
# a tenth of a two-batch program's time (rules_tests: 61 s in two, 55 s in one).
set(VELMORA_TEST_UNITY_BATCH 0 CACHE STRING "Test files per unity batch (0: one batch per program)")

# velmora_unity(<target> [BATCH n] [NO_CHECK]): the target's files in unity batches of
# VELMORA_LIBRARY_UNITY_BATCH files, or n. The unity check covers the target unless NO_CHECK.
function(velmora_unity target)
  cmake_parse_arguments(ARG "NO_CHECK" "BATCH" "" ${ARGN})
  if(NOT DEFINED ARG_BATCH)
    set(ARG_BATCH ${VELMORA_LIBRARY_UNITY_BATCH})
  endif()
  if(VELMORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
  endif()
  if(VELMORA_UNITY_CHECK AND NOT ARG_NO_CHECK)
    set_property(GLOBAL APPEND PROPERTY VELMORA_UNITY_CHECK_TARGETS ${target})
  endif()
endfunction()

# The unity check (-DVELMORA_UNITY_CHECK=ON; the test build of scripts/test.sh has it): every
# source of a library or tool built in unity batches must compile in any batch, so two things are
# checked, syntax only (no code is made), as part of the build. No two files of a target may share
# a name in their unnamed namespaces or static functions: a target the build compiles as one batch
# (every library and tool, by default) fails its own build then; a target split into several
# batches (-DVELMORA_LIBRARY_UNITY_BATCH=N) or built without batches has its batched files compiled
# once more as one file, in the reverse of their listed order. And files compile alone (each
# includes what it uses, not what a file before it in its batch happened to include): with
# -DVELMORA_UNITY_CHECK_ALONE=CHANGED (the test build's) the files scripts/unity-check-changes.sh
# lists, those that differ from the commit in .ci/unity-alone-base (or VELMORA_UNITY_CHECK_BASE)
# and the includers of a file that lost an #include line; with ON every batched file. Whether a
# file compiles alone depends only on its text, the headers it reads and its target's flags, so a
# file the base checked stays checked until one of them changes. The list is made when the build
# is configured (scripts/test.sh configures every run); with no git checkout or a base not in it
# (a shallow clone) every file is checked. A file kept out of the batches is compiled alone by the
# build itself. Each check is a stamp file, made again only when its sources or the headers they
# read change. The flags are the target's include directories and definitions; warnings are the
# real build's business.
option(VELMORA_UNITY_CHECK "Check that every file of a unity-built library compiles alone and in one batch" OFF)
# Every file alone is one compile per file (460-odd, about 3 CPU-seconds each): on a clean build
# about 12 CPU-minutes at 2 jobs and about 20 at 8.
set(VELMORA_UNITY_CHECK_ALONE CHANGED CACHE STRING
    "With the unity check, compile files alone: CHANGED (those changed since the base), ON (all), OFF")
set(VELMORA_UNITY_CHECK_BASE "" CACHE STRING
    "The commit whose files all compiled alone (empty: the one .ci/unity-alone-base names)")

function(velmora_unity_check_command target output sources depfile)
  # The compiler's own folders stay out, as in the real build (-I/usr/include would reorder them).
  set(implicit "")
  foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" folder "${folder}")
    list(APPEND implicit "^${folder}$")
  endforeach()
  list(JOIN implicit "|" implicit)
  set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,${implicit}>")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++${CMAKE_CXX_STANDARD}
            "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
            "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
            -fsyntax-only -MD -MF ${depfile} -MT ${output} ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E touch ${output}
    DEPENDS ${sources}
    DEPFILE ${depfile}
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()

# The files to compile alone, absolute paths, in the variable named by `out`; "ALL" for every file.
function(velmora_unity_check_alone_files out)
  string(TOUPPER "${VELMORA_UNITY_CHECK_ALONE}" mode)
  if(mode STREQUAL "CHANGED")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${PROJECT_SOURCE_DIR}/.ci/unity-alone-base")
    execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/unity-check-changes.sh" ${VELMORA_UNITY_CHECK_BASE}
                    OUTPUT_VARIABLE listed ERROR_VARIABLE problem RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      message(STATUS "Unity check: every file alone (${problem})")
      set(${out} ALL PARENT_SCOPE)
      return()
    endif()
    string(REPLACE "\n" ";" listed "${listed}")
    set(files)
    foreach(file IN LISTS listed)
      list(APPEND files "${PROJECT_SOURCE_DIR}/${file}")
    endforeach()
    set(${out} "${files}" PARENT_SCOPE)
  elseif(VELMORA_UNITY_CHECK_ALONE)
    set(${out} ALL PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(velmora_unity_checks)
  velmora_unity_check_alone_files(alone)
  set(alone_count 0)
  set(batched_count 0)
  set(whole_count 0)
  set(target_count 0)
  get_property(targets GLOBAL PROPERTY VELMORA_UNITY_CHECK_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(listed ${target} SOURCES)
    set(sources)
    foreach(source IN LISTS listed)
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
      list(APPEND sources "${source}")
    endforeach()
    list(LENGTH sources count)
    if(count LESS 2)
      continue()
    endif()
    math(EXPR target_count "${target_count} + 1")
    set(work "${CMAKE_BINARY_DIR}/unity-check/${target}")
    set(stamps)
    set(batched)
    set(whole "")
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${source}")
      string(MAKE_C_IDENTIFIER "${name}" stem)
      # A file kept out of the batches (its folder says why) is compiled alone by the build.
      get_source_file_property(skip "${source}" DIRECTORY "${folder}" SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      math(EXPR batched_count "${batched_count} + 1")
      if(alone STREQUAL "ALL" OR source IN_LIST alone)
        velmora_unity_check_command(${target} "${work}/${stem}.alone" "${source}" "${work}/${stem}.d" "${source}")
        list(APPEND stamps "${work}/${stem}.alone")
        math(EXPR alone_count "${alone_count} + 1")
      endif()
      list(APPEND batched "${source}")
      # Last listed first: the real batches compile them in the listed order.
      string(PREPEND whole "#include \"${source}\"\n")
    endforeach()
    # A target the build itself compiles as one batch needs no whole-target compile: a shared
    # file-local name already fails that batch.
    list(LENGTH batched target_batched)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(batch_size ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT unity OR (batch_size GREATER 0 AND target_batched GREATER batch_size))
      file(GENERATE OUTPUT "${work}/all.cpp" CONTENT "${whole}")
      velmora_unity_check_command(${target} "${work}/all.batch" "${batched}" "${work}/all.d" "${work}/all.cpp")
      list(APPEND stamps "${work}/all.batch")
      math(EXPR whole_count "${whole_count} + 1")
    endif()
    if(NOT stamps)
      continue()
    endif()
    add_custom_target(${target}_unity_check ALL DEPENDS ${stamps})
    # After the target: the headers it generates are then there.
    add_dependencies(${target}_unity_check ${target})
  endforeach()
  message(STATUS "Unity check: ${alone_count} of ${batched_count} batched files compile alone; "
                 "${whole_count} of ${target_count} targets compile whole beside their batches")
endfunction()

if(VELMORA_UNITY_CHECK)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_unity_checks)
endif()

# The sanitised Debug build (the test build) links the project's libraries as shared libraries.
# Linked statically, each of its 130-odd test programs carries its own copy of every library it
# uses, sanitizer data and line tables included: the build tree is then 6.3 GB instead of about
# 2 GB, which a build machine may not have free. Every other build (release, benchmarks, fuzzing)
# links them statically, as the application ships.
if(VELMORA_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(velmora_shared_default ON)
else()
  set(velmora_shared_default OFF)
endif()
option(VELMORA_SHARED_LIBS "Build the project's libraries as shared libraries" ${velmora_shared_default})
if(VELMORA_SHARED_LIBS)
  set(VELMORA_LIBRARY_TYPE SHARED)
  # A library's calls to the inline and template functions it defines itself (a shared pointer's
  # count, a string's length) stay in the library. Without this the program's own copies take
  # them over at load time: a test program's are compiled at -O0, so the libraries' hot paths ran
  # through unoptimised code (a fifth of the sanitised test runs' CPU time). Data (a function's
  # static locals, type information) is still shared across the program.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:-Bsymbolic-functions>")
else()
  set(VELMORA_LIBRARY_TYPE STATIC)
endif()

# velmora_library(<target> [NO_UNITY] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per folder; the folder's parent is the include root, so code includes
# "platform/foundation/RunLoop.h" style paths. A library of several files compiles them in unity
# batches unless NO_UNITY (UNITY is still accepted and changes nothing).
function(velmora_library target)
  cmake_parse_arguments(ARG "UNITY;NO_UNITY" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} ${VELMORA_LIBRARY_TYPE} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VELMORA_LIBRARIES ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(quick IN LISTS VELMORA_SANITISED_O0_FOLDERS)
    if(folder STREQUAL quick OR folder MATCHES "^${quick}/")
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  list(LENGTH ARG_SOURCES source_count)
  if(source_count GREATER 1 AND NOT ARG_NO_UNITY)
    velmora_unity(${target})
  endif()
endfunction()

# AddressSanitizer's options for the entries that set their own, with leak checking off (programs
# whose display or GL drivers keep memory to exit): the rest as tests/SanitizerDefaults.cpp and
# scripts/test.sh give every other program (why there).
set(VELMORA_ASAN_OPTIONS_NO_LEAKS
    "detect_leaks=0:quarantine_size_mb=256:allocator_release_to_os_interval_ms=-1:clear_shadow_mmap_threshold=1073741824")

# velmora_test(<name> [UNITY | NO_UNITY | THREAD_SANITIZER] [OWN_ASAN_OPTIONS] SOURCES ... LIBS ...
#              [ENV VAR=value] [PCH header ...] [SHARDS n])
# A GoogleTest program registered with CTest as one entry that runs all its cases in one process,
# or, with SHARDS n, as n entries <name>.shard<i>of<n> that each run every n-th case (GoogleTest's
# own sharding), so a long program does not hold up a parallel run. Most cases finish in well under
# a second; a process per case would pay the process start, the sanitizers' start-up and, in GL
# programs, a new EGL context every time, several times what the cases themselves cost. A failing
# case is still named: GoogleTest prints "[  FAILED  ] Suite.Case" in the entry's output, which
# `ctest --output-on-failure` shows. -DVELMORA_TEST_PER_CASE=ON registers one entry per case
# instead (slower, but each case then runs in a process of its own). UNITY compiles the
# test files in batches of up to VELMORA_TEST_UNITY_BATCH: most of a test file's compile time goes
# to the code of the gtest, standard library and project templates it uses, which a batch
# generates once instead of once per file (a program's files then build in about a third of the
# CPU time). The files must then not clash on names in their unnamed namespaces. The programs in
# VELMORA_UNITY_TEST_PROGRAMS are built that way too (listed here so their folders' file lists stay
# as they are); NO_UNITY opts out. Every program reuses the build's one precompiled header of gtest,
# gmock and the common standard headers (velmora_use_test_pch), unless it names headers of its own
# (PCH), which it then precompiles with those.
set(VELMORA_UNITY_TEST_PROGRAMS
  table_tests board_tests board_slot_alerts_tests poker_tests poker_pieces_tests menus_tests
  winnable_pool_tests engine_ui_drawing_tests engine_audio_tests engine_texture_tests rules_tests
  artwork_tests poker_ai_tests engine_3d_gl_tests)
#
# OWN_ASAN_OPTIONS leaves out tests/SanitizerDefaults.cpp, for a program whose own file defines
# __asan_default_options.
#
# THREAD_SANITIZER builds the program with ThreadSanitizer alone, which cannot share a process
# with AddressSanitizer: none of the build's (address-sanitised) libraries can be linked, so
# SOURCES name every engine file the program needs, and LIBS only outside libraries.
set(VELMORA_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio>
  <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <numeric>
  <optional> <random> <set> <sstream> <string> <thread> <utility> <vector>)

# velmora_use_test_pch(<target>): the test program's files compile with the precompiled header every
# test program without one of its own reuses: gtest, gmock and the standard headers the tests include
# most, parsed once for the build instead of once for each file (about 2 CPU-seconds of a test
# file's compile). It is built with the test programs' own options, as a precompiled header must be;
# the definitions each program adds (VELMORA_TEST_FIXTURES, ...) come after it and change nothing in
# it. (The corpus replays do not share it: some compile with -pthread, and none with gtest's
# definitions, which a precompiled header must match.) Made with the first program that asks for it.
function(velmora_use_test_pch target)
  if(NOT VELMORA_TEST_PCH)
    return()
  endif()
  if(NOT TARGET velmora_test_pch)
    find_package(GTest REQUIRED)
    add_library(velmora_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/TestPch.cpp)
    target_compile_options(velmora_test_pch PRIVATE ${VELMORA_WARNINGS} ${VELMORA_TEST_OPTIMIZE})
    target_link_libraries(velmora_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(velmora_test_pch PRIVATE ${VELMORA_TEST_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM velmora_test_pch)
endfunction()
function(velmora_test name)
  cmake_parse_arguments(ARG "UNITY;NO_UNITY;THREAD_SANITIZER;OWN_ASAN_OPTIONS" "SHARDS" "SOURCES;LIBS;ENV;PCH" ${ARGN})
  if(ARG_THREAD_SANITIZER)
    add_executable(${name} ${ARG_SOURCES})
    # The directory's sanitizer options are replaced, not added to.
    set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS -fsanitize=thread -O1 -g1 ${VELMORA_WARNINGS})
    set_property(TARGET ${name} PROPERTY LINK_OPTIONS -fsanitize=thread)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    if(NOT ARG_ENV MATCHES "(^|;)ALSOFT_DRIVERS=")
      list(APPEND ARG_ENV "ALSOFT_DRIVERS=null")
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # The runtimes of GCC 12 and clang 14 cannot start under kernels with a wider address
    # randomisation than they know; there the entry is skipped, not failed.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}" LABELS gtest
      SKIP_REGULAR_EXPRESSION "ThreadSanitizer: unexpected memory mapping")
    return()
  endif()
  # Every test program carries the sanitizer defaults of tests/SanitizerDefaults.cpp, except one
  # that defines __asan_default_options itself (OWN_ASAN_OPTIONS).
  if(NOT TARGET velmora_sanitizer_defaults)
    add_library(velmora_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/tests/SanitizerDefaults.cpp)
    target_include_directories(velmora_sanitizer_defaults PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(velmora_sanitizer_defaults PRIVATE ${VELMORA_WARNINGS})
  endif()
  if(ARG_OWN_ASAN_OPTIONS)
    add_executable(${name} ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:velmora_sanitizer_defaults>)
  endif()
  # Every test program is checked for library code compiled as its own (scripts.shipped_copies).
  set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_PROGRAMS ${name})
  list(LENGTH ARG_SOURCES source_count)
  if(name IN_LIST VELMORA_UNITY_TEST_PROGRAMS)
    set(ARG_UNITY ON)
  endif()
  if(ARG_UNITY AND NOT ARG_NO_UNITY AND VELMORA_UNITY)
    velmora_unity(${name} BATCH ${VELMORA_TEST_UNITY_BATCH} NO_CHECK)
    # GCC warns about a TEST_F whose fixture sits in an unnamed namespace of an included file,
    # which in a batch is every test file; there the warning means nothing.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(VELMORA_TEST_PCH AND ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${VELMORA_TEST_PCH_HEADERS} ${ARG_PCH})
  else()
    velmora_use_test_pch(${name})
  endif()
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS} ${VELMORA_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELMORA_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}"
    VELMORA_BUNDLE_DIR="${VELMORA_BUNDLE_DIR}")
  # ENV sets variables for this program's tests (it overrides what the test script exports); sound
  # goes to OpenAL's null output unless ENV names another, so an entry run by hand (a plain ctest,
  # without the script's environment) opens the same device as under the script. Per case the
  # discovery step splits lists, so there the property carries a single variable.
  if(NOT ARG_ENV)
    set(ARG_ENV "ALSOFT_DRIVERS=null")
  elseif(NOT ARG_ENV MATCHES "(^|;)ALSOFT_DRIVERS=" AND NOT VELMORA_TEST_PER_CASE)
    list(APPEND ARG_ENV "ALSOFT_DRIVERS=null")
  endif()
  if(VELMORA_TEST_PER_CASE)
    # The discovery step splits lists, so the property carries a single variable.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${ARG_ENV}")
    return()
  endif()
  # A sanitised process costs most at its start and end (the runtime's start, its shadow and
  # quarantine faulted in afresh, LeakSanitizer's scan at exit): a sanitised program runs as one
  # entry, which costs a third less than six shards of board_tests and a tenth less than two of
  # board_poker_tests.
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2 OR VELMORA_SANITIZE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}" LABELS gtest)
    # A long program (one that shards elsewhere) starts ahead of the rest on a clean run.
    if(ARG_SHARDS GREATER 1)
      set_tests_properties(${name} PROPERTIES COST 100)
    endif()
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(entry ${name}.shard${shard}of${ARG_SHARDS})
    add_test(NAME ${entry} COMMAND ${name})
    # CTest starts the costlier entries first on a clean run (it has no timings yet): a sharded
    # program is a long one, so its shards go ahead of the rest.
    set_tests_properties(${entry} PROPERTIES
      ENVIRONMENT "${ARG_ENV};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
      LABELS gtest COST 100)
  endforeach()
endfunction()

# velmora_fuzzer(<name> SOURCES ... LIBS ... [CORPUS <folder>])
# A parser's fuzz target: a file defining LLVMFuzzerTestOneInput. With -DVELMORA_FUZZ=ON (clang)
# it is a libFuzzer program. In every build with tests it is also compiled as the object library
# <name>_replay (its entry point renamed after the target; most compile in batches, see
# velmora_fuzz_replays()), and velmora_fuzz_replays() links every
# target into one corpus replay program: CTest "fuzz_corpus" feeds each target each file of its
# checked-in corpus (default: fuzz/corpus-<name without "fuzz_"> beside the CMakeLists.txt), so the
# sanitizer build replays the seeds and every input that once found a fault, each under a limit of
# processor time (tests/CorpusReplay.cpp). Keep a corpus to a few kilobytes. One program and one
# process for all of them: a program of its own for each target cost a link (about 11,000 page
# faults) and a sanitised start (most making a GL context) each, several times its inputs' work.
# The optimised test build has no replays: what they check (no crash or sanitizer report, bounded
# work) is the sanitised build's to see, at its higher cost per input.
function(velmora_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(VELMORA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  if(NOT VELMORA_TESTS OR VELMORA_OPTIMISED_TESTS)
    return()
  endif()
  if(NOT ARG_CORPUS)
    string(REGEX REPLACE "^fuzz_" "" stem "${name}")
    set(ARG_CORPUS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus-${stem}")
  endif()
  get_filename_component(corpus "${ARG_CORPUS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "velmora_fuzzer(${name}): no corpus folder ${corpus}")
  endif()
  add_library(${name}_replay OBJECT ${ARG_SOURCES})
  target_compile_options(${name}_replay PRIVATE ${VELMORA_WARNINGS} ${VELMORA_TEST_OPTIMIZE})
  target_compile_definitions(${name}_replay PRIVATE LLVMFuzzerTestOneInput=velmora_replay_${name})
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_REPLAYS ${name}_replay)
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_CORPORA "${name}=${corpus}")
endfunction()

# velmora_fuzz_replays(): after every folder's velmora_fuzzer(), the corpus replay program of all
# the targets (fuzz_corpus_replay: tests/CorpusReplay.cpp and a table of the targets' entry
# points) and its CTest entry, "fuzz_corpus", which replays every target's corpus in turn.
function(velmora_fuzz_replays)
  get_property(replays GLOBAL PROPERTY VELMORA_FUZZ_REPLAYS)
  get_property(corpora GLOBAL PROPERTY VELMORA_FUZZ_CORPORA)
  if(NOT replays)
    return()
  endif()
  set(declared "")
  set(listed "")
  foreach(entry IN LISTS corpora)
    string(REGEX REPLACE "=.*" "" name "${entry}")
    string(APPEND declared "extern \"C\" int velmora_replay_${name}(const std::uint8_t*, std::size_t);\n")
    string(APPEND listed "    {\"${name}\", velmora_replay_${name}},\n")
  endforeach()
  set(table "${CMAKE_BINARY_DIR}/fuzz_corpus_replay_targets.cpp")
  file(CONFIGURE OUTPUT "${table}" CONTENT "// Made by velmora_fuzz_replays() (cmake/Velmora.cmake): the fuzz targets the corpus replay knows.
#include \"tests/CorpusReplay.h\"

${declared}
const velmora::test::ReplayTarget velmoraReplayTargets[] = {
${listed}};
const std::size_t velmoraReplayTargetCount = sizeof velmoraReplayTargets / sizeof velmoraReplayTargets[0];
" @ONLY)
  # A target's file is mostly the headers it includes, which the targets of a folder share: the
  # targets whose one file is theirs alone and whose only definition is the renamed entry compile
  # in batches of up to eight, a generated file each that includes each target's file after
  # renaming its entry (about a fifth of the compiler's time and page faults of one compile a
  # target). The others compile alone: a file compiled under several definitions, or libraries
  # that are another folder's imported targets.
  set(linked "")
  set(batch "")
  set(size 0)
  set(batchLibs "")
  set(seen "")
  set(batches 0)
  list(LENGTH replays last)
  set(at 0)
  foreach(replay IN LISTS replays)
    math(EXPR at "${at} + 1")
    string(REGEX REPLACE "_replay$" "" name "${replay}")
    get_target_property(sources ${replay} SOURCES)
    get_target_property(definitions ${replay} COMPILE_DEFINITIONS)
    get_target_property(folder ${replay} SOURCE_DIR)
    list(LENGTH sources count)
    set(source "")
    if(count EQUAL 1)
      get_filename_component(source "${sources}" ABSOLUTE BASE_DIR "${folder}")
    endif()
    # Its libraries must be known here too (a folder's imported targets are its own).
    get_target_property(libs ${replay} LINK_LIBRARIES)
    set(known TRUE)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "::" AND NOT TARGET ${lib})
        set(known FALSE)
      endif()
    endforeach()
    if(source AND known AND NOT source IN_LIST seen
       AND "${definitions}" STREQUAL "LLVMFuzzerTestOneInput=velmora_replay_${name}")
      list(APPEND seen "${source}")
      string(APPEND batch "#define LLVMFuzzerTestOneInput velmora_replay_${name}\n#include \"${source}\"\n#undef LLVMFuzzerTestOneInput\n")
      list(APPEND batchLibs ${libs})
      set_target_properties(${replay} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      math(EXPR size "${size} + 1")
    else()
      list(APPEND linked ${replay})
    endif()
    if(size GREATER 0 AND (size EQUAL 8 OR at EQUAL last))
      set(file "${CMAKE_BINARY_DIR}/fuzz_corpus_replay_batch${batches}.cpp")
      file(CONFIGURE OUTPUT "${file}" CONTENT "// Made by velmora_fuzz_replays() (cmake/Velmora.cmake): fuzz targets' files compiled together.\n${batch}" @ONLY)
      add_library(fuzz_corpus_replay_batch${batches} OBJECT "${file}")
      target_compile_options(fuzz_corpus_replay_batch${batches} PRIVATE ${VELMORA_WARNINGS} ${VELMORA_TEST_OPTIMIZE})
      list(REMOVE_DUPLICATES batchLibs)
      target_link_libraries(fuzz_corpus_replay_batch${batches} PRIVATE ${batchLibs})
      list(APPEND linked fuzz_corpus_replay_batch${batches})
      math(EXPR batches "${batches} + 1")
      set(batch "")
      set(size 0)
      set(batchLibs "")
    endif()
  endforeach()
  add_executable(fuzz_corpus_replay ${PROJECT_SOURCE_DIR}/tests/CorpusReplay.cpp "${table}")
  target_include_directories(fuzz_corpus_replay PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(fuzz_corpus_replay PRIVATE ${VELMORA_WARNINGS} ${VELMORA_TEST_OPTIMIZE})
  target_link_libraries(fuzz_corpus_replay PRIVATE ${linked})
  add_test(NAME fuzz_corpus COMMAND fuzz_corpus_replay ${corpora})
  set_tests_properties(fuzz_corpus PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null" LABELS fuzz_corpus)
endfunction()

# velmora_bench(<name> SOURCES ... LIBS ...)
function(velmora_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS} ${VELMORA_BENCH_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# velmora_use_test_cxx(<folder>): in an optimised test build, every C++ target of the folder and
# the folders under it (and every fuzz replay) is test code. With VELMORA_OPTIMISED_TEST_CXX set (why
# above) it compiles with that compiler through cmake/compile-with.sh, without the build compiler's
# own options. Its programs link through cmake/link-shipped-first.sh, which reads the project's
# libraries ahead of the program's objects, so where both define an inline or template function the
# library's shipped copy is kept rather than the test code's -O0 one (the script says why).
set(VELMORA_GCC_ONLY_OPTIONS -Wno-subobject-linkage)
function(velmora_use_test_cxx folder)
  if(NOT VELMORA_OPTIMISED_TESTS)
    return()
  endif()
  set(folders "${folder}")
  set(targets)
  while(folders)
    list(POP_FRONT folders current)
    get_property(listed DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${listed})
    list(APPEND folders ${below})
  endwhile()
  get_property(replays GLOBAL PROPERTY VELMORA_FUZZ_REPLAYS)
  list(APPEND targets ${replays})
  if(TARGET fuzz_corpus_replay)
    list(APPEND targets fuzz_corpus_replay)
  endif()
  set(launcher bash "${PROJECT_SOURCE_DIR}/cmake/compile-with.sh")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  list(APPEND launcher --with "${VELMORA_OPTIMISED_TEST_CXX}")
  set(compiled 0)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER bash "${PROJECT_SOURCE_DIR}/cmake/link-shipped-first.sh")
    endif()
    if(NOT VELMORA_OPTIMISED_TEST_CXX)
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
      list(REMOVE_ITEM options ${VELMORA_GCC_ONLY_OPTIONS})
      set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
    endif()
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
    math(EXPR compiled "${compiled} + 1")
  endforeach()
  if(VELMORA_OPTIMISED_TEST_CXX)
    message(STATUS "Test code: ${compiled} targets compile with ${VELMORA_OPTIMISED_TEST_CXX}")
  endif()
endfunction()

# velmora_sanitizer_memory(): in a sanitised build every executable (the test programs, the host and
# tools the tests start or the build runs) carries tests/SanitizerMemory.cpp, which asks transparent
# huge pages for AddressSanitizer's shadow and for each block of 2 MB or more (in the sanitised
# test run, a fifth fewer page faults), and tests/SanitizerModules.cpp, which keeps every library
# loaded so LeakSanitizer can name the library of each leak. Called once every target is declared; programs built with
# ThreadSanitizer alone are left as they are.
function(velmora_sanitizer_memory)
  if(NOT VELMORA_SANITIZE)
    return()
  endif()
  add_library(velmora_sanitizer_memory OBJECT ${PROJECT_SOURCE_DIR}/tests/SanitizerMemory.cpp
                                               ${PROJECT_SOURCE_DIR}/tests/SanitizerModules.cpp)
  target_include_directories(velmora_sanitizer_memory PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(velmora_sanitizer_memory PRIVATE ${VELMORA_WARNINGS})
  set(folders "${PROJECT_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders current)
    get_property(targets DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(linkOptions ${target} LINK_OPTIONS)
      if(type STREQUAL "EXECUTABLE" AND NOT "-fsanitize=thread" IN_LIST linkOptions)
        target_link_libraries(${target} PRIVATE velmora_sanitizer_memory)
        # The libraries' own dlclose calls reach SanitizerModules.cpp's.
        target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
      endif()
    endforeach()
  endwhile()
endfunction()
