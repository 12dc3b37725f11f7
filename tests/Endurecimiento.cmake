# Fails when the Linux program lacks the hardening it is built with (cmake/Endurecimiento.cmake).
#   cmake -DPROGRAMA=elf [-DFORTIFICADO=OFF] [-DPIE=ON|OFF] [-DSIN_PELAR=elf] [-DDINAMICO=elf] [-DOBJDUMP=objdump
#         -DNM=nm] [-DCOMANDOS=compile_commands.json -DFUENTES=source-dir -DPROCESADOR=cpu]
#         -P Endurecimiento.cmake
#
# A program that uses shared libraries: hardening-check sees PIE, the stack canary, fortification,
# RELRO and immediate binding in the binary itself (FORTIFICADO=OFF for a build type that is not
# fortified). Fortification shows as the checking variant of a call the compiler cannot prove safe:
# here the bounded write of the failure's line (__snprintf_chk). The rest cannot be seen here:
# stack-clash probes go only into frames larger than a page, and CET shows only when the C runtime's
# own start-up objects carry it too. Those are read from the compile commands of the program's
# sources.
#
# A static program: hardening-check reads it by what it imports, which is nothing, so each property
# is read from the ELF itself instead: its type (PIE as it should be, PIE=ON or OFF), no program
# interpreter and no library, RELRO and a stack that is not executable among its program headers,
# immediate binding among its dynamic flags where it has any. The canary and the checking calls are
# seen in the code of the unstripped build (SIN_PELAR, PROGRAMA itself by default): functions of the
# program's own objects (from COMANDOS) that call __stack_chk_fail and __snprintf_chk, the C
# library's own functions that call them not counting.
cmake_minimum_required(VERSION 3.25)
# The tools' reports are read word for word, so they must not be translated.
set(ENV{LC_ALL} C)

find_program(READELF readelf REQUIRED)
foreach(que IN ITEMS h l d)
  execute_process(COMMAND ${READELF} -W -${que} "${PROGRAMA}" OUTPUT_VARIABLE elf_${que} ERROR_VARIABLE errores
                  RESULT_VARIABLE estado)
  if(NOT estado STREQUAL "0")
    message(FATAL_ERROR "readelf -${que} ${PROGRAMA} failed (status ${estado}): ${errores}")
  endif()
endforeach()
set(estatico OFF)
if(NOT elf_l MATCHES "Requesting program interpreter" AND NOT elf_d MATCHES "\\(NEEDED\\)")
  set(estatico ON)
endif()

if(estatico)
  if(NOT DEFINED PIE)
    message(FATAL_ERROR "${PROGRAMA} is static: say whether it should be position-independent (-DPIE=ON or OFF)")
  endif()
  set(faltan "")
  if(elf_h MATCHES "\n *Type: +DYN " AND elf_d MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* PIE")
    set(es_pie ON)
    set(esperadas "Position Independent Executable: yes (static PIE)")
  elseif(elf_h MATCHES "\n *Type: +EXEC ")
    set(es_pie OFF)
    set(esperadas "Position Independent Executable: no (a fixed address)")
  else()
    message(FATAL_ERROR "${PROGRAMA} is static, but neither a static PIE nor an executable at a fixed address:\n${elf_h}")
  endif()
  if(PIE AND NOT es_pie)
    list(APPEND faltan "Position Independent Executable: yes (static PIE)")
  elseif(NOT PIE AND es_pie)
    list(APPEND faltan "Position Independent Executable: no, as expected (it is a static PIE: say -DPIE=ON)")
  endif()
  if(elf_l MATCHES "\n +GNU_RELRO ")
    list(APPEND esperadas "Read-only relocations: yes")
  else()
    list(APPEND faltan "Read-only relocations: yes (GNU_RELRO)")
  endif()
  # A program at a fixed address has no dynamic section: nothing is bound once it runs.
  if(elf_d MATCHES "There is no dynamic section")
    list(APPEND esperadas "Immediate binding: nothing to bind")
  elseif(elf_d MATCHES "\\(FLAGS\\) +BIND_NOW" OR elf_d MATCHES "\\(FLAGS_1\\) +Flags: NOW")
    list(APPEND esperadas "Immediate binding: yes")
  else()
    list(APPEND faltan "Immediate binding: yes (BIND_NOW)")
  endif()
  if(elf_l MATCHES "\n +GNU_STACK [^\n]* RW +0x")
    list(APPEND esperadas "Stack not executable: yes")
  else()
    list(APPEND faltan "Stack not executable: yes (GNU_STACK RW)")
  endif()
  if(faltan)
    list(JOIN faltan "\n  " faltan)
    message(FATAL_ERROR "${PROGRAMA}, static, lacks:\n  ${faltan}\nreadelf says:\n${elf_h}${elf_l}${elf_d}")
  endif()
  list(JOIN esperadas ", " esperadas)
  message(STATUS "${PROGRAMA}: static, ${esperadas}")
  if(NOT DEFINED COMANDOS)
    message(FATAL_ERROR "A static program's canary and checking calls are read from its own objects: give "
                        "-DCOMANDOS, -DFUENTES and -DPROCESADOR")
  endif()
else()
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
endif()

if(NOT DEFINED COMANDOS)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ComandosEndurecidos.cmake)
alumnos_comandos_endurecidos(TODO objetos)

# In a static program the C library's own code calls __stack_chk_fail and the checking variants
# too, so only calls from functions that the program's own objects define count.
if(estatico)
  if(NOT OBJDUMP)
    set(OBJDUMP objdump)
  endif()
  if(NOT NM)
    set(NM nm)
  endif()
  if(NOT SIN_PELAR)
    set(SIN_PELAR "${PROGRAMA}")
  endif()
  set(propias "")
  foreach(objeto IN LISTS objetos)
    execute_process(COMMAND ${NM} --defined-only "${objeto}" OUTPUT_VARIABLE simbolos RESULT_VARIABLE estado)
    if(NOT estado STREQUAL "0")
      message(FATAL_ERROR "${NM} ${objeto} failed (status ${estado})")
    endif()
    string(REGEX MATCHALL "[0-9a-f]+ [TtWw] [^\n]+" funciones "${simbolos}")
    foreach(funcion IN LISTS funciones)
      string(REGEX REPLACE "^[0-9a-f]+ . " "" funcion "${funcion}")
      list(APPEND propias "${funcion}")
    endforeach()
  endforeach()
  set(llamadas __stack_chk_fail)
  if(NOT DEFINED FORTIFICADO OR FORTIFICADO)
    list(APPEND llamadas __snprintf_chk)
  endif()
  list(JOIN llamadas "|" patron)
  # objdump names a call by any of its symbols: the C library's aliases (___snprintf_chk) count.
  set(patron "_*(${patron})")
  # llamantes(PROGRAM PREFIX): for each call, PREFIX_<call> lists the program's own functions that make it.
  function(llamantes programa prefijo)
    execute_process(COMMAND ${OBJDUMP} -d "${programa}"
                    COMMAND grep -E "^[0-9a-f]+ <|<${patron}(@plt)?>"
                    OUTPUT_VARIABLE codigo RESULT_VARIABLE estado)
    if(NOT estado STREQUAL "0")
      message(FATAL_ERROR "${OBJDUMP} -d ${programa} failed (status ${estado})")
    endif()
    string(REPLACE "\n" ";" codigo "${codigo}")
    set(funcion "")
    foreach(linea IN LISTS codigo)
      if(linea MATCHES "^[0-9a-f]+ <([^>]+)>:$")
        set(funcion "${CMAKE_MATCH_1}")
      # A dynamic program calls them through its PLT.
      elseif(linea MATCHES "<${patron}(@plt)?>" AND funcion IN_LIST propias)
        list(APPEND ${prefijo}_${CMAKE_MATCH_1} "${funcion}")
      endif()
    endforeach()
    foreach(llamada IN LISTS llamadas)
      list(REMOVE_DUPLICATES ${prefijo}_${llamada})
      set(${prefijo}_${llamada} "${${prefijo}_${llamada}}" PARENT_SCOPE)
    endforeach()
  endfunction()
  llamantes("${SIN_PELAR}" desde)
  # Each of those that make a call in the dynamic program (DINAMICO, from the same sources) makes it in
  # the static one too: a source built without the canary or fortification for the static program alone
  # would otherwise pass while the others' calls still showed.
  if(DINAMICO)
    llamantes("${DINAMICO}" como)
    foreach(llamada IN LISTS llamadas)
      set(perdidas "${como_${llamada}}")
      list(REMOVE_ITEM perdidas ${desde_${llamada}})
      if(perdidas)
        message(FATAL_ERROR "${SIN_PELAR}: these of its own functions do not call ${llamada} as they do in "
                            "${DINAMICO}: ${perdidas}")
      endif()
    endforeach()
  endif()
  set(faltan "")
  set(vistas "")
  foreach(llamada IN LISTS llamadas)
    list(LENGTH desde_${llamada} cuantas)
    if(cuantas EQUAL 0)
      list(APPEND faltan "${llamada}")
    else()
      list(APPEND vistas "${llamada} from ${cuantas} of its own functions")
    endif()
  endforeach()
  if(faltan)
    list(JOIN faltan " or " faltan)
    message(FATAL_ERROR "No function of ${SIN_PELAR}'s own objects calls ${faltan}")
  endif()
  list(JOIN vistas ", " vistas)
  message(STATUS "${SIN_PELAR}: ${vistas}")
endif()

# On 64-bit ARM the branch protection shows in each object's own marking, which the linked program
# lacks only because the C runtime's start-up objects do. Which processor that is for is read from the
# program itself: a build that named its processor wrongly would leave out the option and its check
# above alike.
if(elf_h MATCHES "\n *Machine: +AArch64\n")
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
