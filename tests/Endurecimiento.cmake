# Fails when the Linux program lacks the hardening it is built with (cmake/Endurecimiento.cmake).
#   cmake -DPROGRAMA=elf [-DFORTIFICADO=OFF] [-DCOMANDOS=compile_commands.json -DFUENTES=source-dir
#         -DPROCESADOR=cpu] -P Endurecimiento.cmake
#
# hardening-check sees PIE, the stack canary, fortification, RELRO and immediate binding in the
# binary itself (FORTIFICADO=OFF for a build type that is not fortified). Fortification shows as
# the checking variant of a call the compiler cannot prove safe: here the bounded write of the
# failure's line (__snprintf_chk). The rest cannot be seen here: stack-clash probes go only into
# frames larger than a page, and CET shows only when the C runtime's own start-up objects carry it
# too. Those are read from the compile commands of the program's sources.
cmake_minimum_required(VERSION 3.25)
# The tools' reports are read word for word, so they must not be translated.
set(ENV{LC_ALL} C)

find_program(HARDENING_CHECK hardening-check)
if(NOT HARDENING_CHECK)
  message(FATAL_ERROR "hardening-check not found (Debian package devscripts)")
endif()
set(esperadas "Position Independent Executable: yes" "Stack protected: yes" "Read-only relocations: yes"
              "Immediate binding: yes")
set(sin_fortificar "")
if(NOT DEFINED FORTIFICADO OR FORTIFICADO)
  list(APPEND esperadas "Fortify Source functions: yes (some protected functions found)")
else()
  set(sin_fortificar --nofortify)
endif()
execute_process(COMMAND ${HARDENING_CHECK} ${sin_fortificar} --nocfprotection "${PROGRAMA}"
                OUTPUT_VARIABLE informe ERROR_VARIABLE informe RESULT_VARIABLE estado)
set(faltan "")
foreach(linea IN LISTS esperadas)
  string(FIND "${informe}" "\n ${linea}\n" donde)
  if(donde EQUAL -1)
    list(APPEND faltan "${linea}")
  endif()
endforeach()
if(faltan OR NOT estado STREQUAL "0")
  list(JOIN faltan "\n  " faltan)
  message(FATAL_ERROR "hardening-check (exit status ${estado}) lacks:\n  ${faltan}\nIt says:\n${informe}")
endif()
list(JOIN esperadas ", " esperadas)
message(STATUS "${PROGRAMA}: ${esperadas}")

if(NOT DEFINED COMANDOS)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ComandosEndurecidos.cmake)
alumnos_comandos_endurecidos(TODO objetos)

# On 64-bit ARM the branch protection shows in each object's own marking, which the linked program
# lacks only because the C runtime's start-up objects do. Which processor that is for is read from the
# program itself: a build that named its processor wrongly would leave out the option and its check
# above alike.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -h "${PROGRAMA}" OUTPUT_VARIABLE cabecera RESULT_VARIABLE estado)
if(NOT estado STREQUAL "0")
  message(FATAL_ERROR "readelf -h ${PROGRAMA} failed (status ${estado})")
endif()
if(cabecera MATCHES "\n *Machine: +AArch64\n")
  set(sin_marca "")
  foreach(objeto IN LISTS objetos)
    execute_process(COMMAND ${READELF} -n "${objeto}" OUTPUT_VARIABLE notas RESULT_VARIABLE estado)
    if(NOT estado STREQUAL "0" OR NOT notas MATCHES "AArch64 feature: BTI, PAC\n")
      list(APPEND sin_marca "${objeto}")
    endif()
  endforeach()
  if(NOT objetos OR sin_marca)
    list(JOIN sin_marca "\n  " sin_marca)
    message(FATAL_ERROR "${PROGRAMA} is for AArch64, but these objects of it have no BTI and PAC marking:\n  ${sin_marca}")
  endif()
  list(LENGTH objetos cuantos)
  message(STATUS "${cuantos} objects of the program marked for BTI and PAC")
endif()
