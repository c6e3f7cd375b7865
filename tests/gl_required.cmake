# Runs a test program with GL broken (Mesa finds no driver, so EGL cannot start) and expects it to
# fail at its end with the GL rule's reason (tests/GLRequired.h), not to pass with its GL tests
# skipped; with OPTIONAL set, runs it again with VELMORA_GL_TESTS_OPTIONAL=1 and expects it to pass.
#   cmake -DCOMMAND=<program;args...> [-DOPTIONAL=ON] -P gl_required.cmake
set(ENV{LIBGL_DRIVERS_PATH} /nonexistent)
set(ENV{VELMORA_GL_TESTS_OPTIONAL} "")
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(reason "the GL tests of this program could not run")
if(code EQUAL 0)
  message(FATAL_ERROR "passed with GL broken:\n${out}")
endif()
string(FIND "${out}" "${reason}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "failed (${code}) with GL broken, but not by the GL rule:\n${out}\n${err}")
endif()
if(OPTIONAL)
  set(ENV{VELMORA_GL_TESTS_OPTIONAL} 1)
  execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}) with GL broken and optional:\n${out}\n${err}")
  endif()
endif()
message(STATUS "fails by the GL rule with GL broken")
