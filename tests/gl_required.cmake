# Runs a test program with GL broken (Mesa finds no driver, so EGL cannot start) and expects it to
# fail at its end with the GL rule's reason (tests/GLRequired.h), not to pass with its GL tests
# skipped; with OPTIONAL set, expects the same failure with VELMORA_GL_TESTS_OPTIONAL=0 and a pass
# with VELMORA_GL_TESTS_OPTIONAL=1, the one way out.
#   cmake -DCOMMAND=<program;args...> [-DOPTIONAL=ON] -P gl_required.cmake
set(ENV{LIBGL_DRIVERS_PATH} /nonexistent)

# Runs the program with VELMORA_GL_TESTS_OPTIONAL set to `optional` (empty: unset) and expects the
# GL rule's failure.
function(expect_gl_rule_failure optional)
  set(ENV{VELMORA_GL_TESTS_OPTIONAL} "${optional}")
  execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(reason "the GL tests of this program could not run")
  if(code EQUAL 0)
    message(FATAL_ERROR "passed with GL broken (VELMORA_GL_TESTS_OPTIONAL='${optional}'):\n${out}")
  endif()
  string(FIND "${out}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "failed (${code}) with GL broken, but not by the GL rule:\n${out}\n${err}")
  endif()
endfunction()

expect_gl_rule_failure("")
if(OPTIONAL)
  expect_gl_rule_failure(0)
  set(ENV{VELMORA_GL_TESTS_OPTIONAL} 1)
  execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}) with GL broken and optional:\n${out}\n${err}")
  endif()
endif()
message(STATUS "fails by the GL rule with GL broken")
