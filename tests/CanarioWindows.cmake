# Fails unless the Windows program carries the stack canary (cmake/Endurecimiento.cmake): every
# source of its own code is compiled with it, the objects made from them check the canary (they
# refer to the guard and to the routine called when the check fails; one with no array on its stack
# has nothing to check), and the program imports what the runtime seeds the guard with. The program
# is stripped, so its own symbols cannot be read.
#   cmake -DOBJDUMP=tool -DPROGRAMA=exe -DCOMANDOS=compile_commands.json -DFUENTES=source-dir
#         -P CanarioWindows.cmake
cmake_minimum_required(VERSION 3.25)
# The tools' reports are read word for word, so they must not be translated.
set(ENV{LC_ALL} C)
include(${CMAKE_CURRENT_LIST_DIR}/ComandosEndurecidos.cmake)
alumnos_comandos_endurecidos(CANARIO objetos)
set(faltan "")
set(vistos 0)
foreach(objeto IN LISTS objetos)
  execute_process(COMMAND ${OBJDUMP} -t ${objeto} OUTPUT_VARIABLE simbolos RESULT_VARIABLE estado)
  if(NOT estado STREQUAL "0")
    message(FATAL_ERROR "${OBJDUMP} -t ${objeto} failed: ${estado}")
  endif()
  # Section 0 is an undefined symbol, left for the link to resolve; 32-bit names take a "_" more.
  if(simbolos MATCHES "\\(sec +0\\)[^\n]* _?__stack_chk_guard\n"
     AND simbolos MATCHES "\\(sec +0\\)[^\n]* _?__stack_chk_fail\n")
    math(EXPR vistos "${vistos} + 1")
  endif()
endforeach()
if(vistos EQUAL 0)
  list(APPEND faltan "no object checks the canary among: ${objetos}")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAMA} OUTPUT_VARIABLE cabeceras RESULT_VARIABLE estado)
if(NOT estado STREQUAL "0")
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAMA} failed: ${estado}")
endif()
# GCC's libssp seeds the guard from the system's random numbers.
if(NOT cabeceras MATCHES "DLL Name: ADVAPI32.dll\n[^D]*[ \t]CryptGenRandom\n")
  list(APPEND faltan "${PROGRAMA} does not import CryptGenRandom from ADVAPI32.dll")
endif()

if(faltan)
  list(JOIN faltan "\n" faltan)
  message(FATAL_ERROR "no stack canary:\n${faltan}")
endif()
message(STATUS "${PROGRAMA}: stack canary in ${vistos} object(s), its guard seeded through ADVAPI32.dll")
