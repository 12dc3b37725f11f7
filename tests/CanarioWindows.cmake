# Fails unless the Windows program carries the stack canary (cmake/Endurecimiento.cmake): each of
# the given objects of its own code checks the canary (it refers to the guard and to the routine
# called when the check fails), and the program, linked from them, imports what the runtime seeds
# the guard with. The program is stripped, so its own symbols cannot be read.
#   cmake -DOBJDUMP=tool -DPROGRAMA=exe -DOBJETOS=obj;... -P CanarioWindows.cmake
cmake_minimum_required(VERSION 3.25)
# The tools' reports are read word for word, so they must not be translated.
set(ENV{LC_ALL} C)
set(faltan "")
set(vistos 0)
foreach(objeto IN LISTS OBJETOS)
  if(NOT objeto MATCHES "\\.(cpp|cxx|cc)\\.obj$")
    continue()
  endif()
  math(EXPR vistos "${vistos} + 1")
  execute_process(COMMAND ${OBJDUMP} -t ${objeto} OUTPUT_VARIABLE simbolos RESULT_VARIABLE estado)
  if(NOT estado STREQUAL "0")
    message(FATAL_ERROR "${OBJDUMP} -t ${objeto} failed: ${estado}")
  endif()
  foreach(simbolo IN ITEMS __stack_chk_guard __stack_chk_fail)
    # Section 0 is an undefined symbol, left for the link to resolve; 32-bit names take a "_" more.
    if(NOT simbolos MATCHES "\\(sec +0\\)[^\n]* _?${simbolo}\n")
      list(APPEND faltan "${objeto} does not refer to ${simbolo}")
    endif()
  endforeach()
endforeach()
if(vistos EQUAL 0)
  message(FATAL_ERROR "no C++ object among: ${OBJETOS}")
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
