# Runs a test program whose test passes and which then crashes on its way out: its run must still end
# with a failure status, which is all that CTest judges a unit test's run by.
execute_process(COMMAND ${EMULADOR} ${PROGRAMA} RESULT_VARIABLE estado OUTPUT_VARIABLE salida ERROR_VARIABLE errores)
if(NOT salida MATCHES "\\[  PASSED  \\] 1 test\\.")
  message(FATAL_ERROR "the program's test did not pass (status ${estado}):\n${salida}${errores}")
endif()
if(estado STREQUAL "0")
  message(FATAL_ERROR "the crash at exit ended the run with status 0:\n${salida}${errores}")
endif()
message(STATUS "the crash at exit ended the run with status ${estado}")
