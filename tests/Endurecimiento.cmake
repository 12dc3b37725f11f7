# Fails when the Linux program lacks the hardening it is built with (cmake/Endurecimiento.cmake).
#   cmake -DPROGRAMA=elf [-DCOMANDOS=compile_commands.json -DFUENTES=source-dir -DPROCESADOR=cpu]
#         -P Endurecimiento.cmake
#
# hardening-check sees PIE, the stack canary, RELRO and immediate binding in the binary itself. It
# cannot see the rest here: fortification shows only where a call is not proven safe at compile
# time, stack-clash probes only in frames larger than a page, and CET only when the C runtime's own
# start-up objects carry it too. Those are read from the compile commands of the program's sources.
cmake_minimum_required(VERSION 3.25)
# The tools' reports are read word for word, so they must not be translated.
set(ENV{LC_ALL} C)

find_program(HARDENING_CHECK hardening-check)
if(NOT HARDENING_CHECK)
  message(FATAL_ERROR "hardening-check not found (Debian package devscripts)")
endif()
execute_process(COMMAND ${HARDENING_CHECK} --nofortify --nocfprotection "${PROGRAMA}"
                OUTPUT_VARIABLE informe ERROR_VARIABLE informe RESULT_VARIABLE estado)
set(faltan "")
foreach(linea IN ITEMS "Position Independent Executable: yes" "Stack protected: yes"
                       "Read-only relocations: yes" "Immediate binding: yes")
  string(FIND "${informe}" "\n ${linea}\n" donde)
  if(donde EQUAL -1)
    list(APPEND faltan "${linea}")
  endif()
endforeach()
if(faltan OR NOT estado STREQUAL "0")
  list(JOIN faltan "\n  " faltan)
  message(FATAL_ERROR "hardening-check (exit status ${estado}) lacks:\n  ${faltan}\nIt says:\n${informe}")
endif()
message(STATUS "${PROGRAMA}: PIE, stack protector, RELRO, immediate binding")

if(NOT DEFINED COMANDOS)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ComandosEndurecidos.cmake)
alumnos_comandos_endurecidos(TODO objetos)
