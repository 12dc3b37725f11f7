# Runs a test program of the Windows build's own main on one of its tests: CASO "cae", a test that
# passes and a crash on the way out, after main has returned; CASO "falla", a test that fails. Either
# run must end with a failure status, which is all that CTest judges a unit test's run by, and the
# crash is named on standard error. The run reports in full whatever GTEST_BRIEF the test has: the
# brief report has no list of failed tests.
if(CASO STREQUAL "cae")
  set(filtro CaidaAlSalir.PasaYElProgramaCaeAlSalir)
  set(informe "\\[  PASSED  \\] 1 test\\.")
else()
  set(filtro CaidaAlSalir.FallaSinCaer)
  set(informe "\\[  FAILED  \\] 1 test, listed below")
endif()
execute_process(COMMAND ${EMULADOR} ${PROGRAMA} --gtest_filter=${filtro} --gtest_brief=0
                RESULT_VARIABLE estado OUTPUT_VARIABLE salida ERROR_VARIABLE errores)
if(NOT salida MATCHES "${informe}")
  message(FATAL_ERROR "the program's test did not end as it should (status ${estado}):\n${salida}${errores}")
endif()
if(estado STREQUAL "0")
  message(FATAL_ERROR "the run ended with status 0:\n${salida}${errores}")
endif()
if(CASO STREQUAL "cae" AND NOT errores MATCHES "Unhandled exception 0xc0000005")
  message(FATAL_ERROR "the crash at exit is not named on standard error:\n${errores}")
endif()
message(STATUS "the run ended with status ${estado}")
