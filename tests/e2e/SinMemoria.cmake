# Runs the program again and again, each time with less memory, and accepts only the ways a run may
# end for want of it: the whole dialogue (ESPERADO, then PAUSA) with status 0; status 1 with the one
# line "alumnos: no queda memoria" on standard error and on standard output the start of the dialogue
# and nothing after it; or, under an address-space limit, a program that the loader could not start.
# Never a signal, never the C++ runtime's own abort.
#
#   cmake -DPROGRAMA=exe [-DEMULADOR=runner] -DENTRADA=file -DESPERADO=file -DPAUSA=file -DSALIDA=file
#         -DMODO=ASIGNACIONES|ESPACIO [-DFIN_DE_LINEA_CRLF=ON] [-DERROR_DESTINO=CERRADA|LLENA]
#         [-DFALLO_DE_SALIDA=file] -P SinMemoria.cmake
#
# Each run's standard output is kept in SALIDA and its standard error in SALIDA.err.
# ERROR_DESTINO starts the program with its standard error closed or on a full device: the line
# cannot be written, and the status must still be 1. FALLO_DE_SALIDA starts it with its standard
# output on a full device: memory that runs out as that failure is reported, or at the exit after
# it, still gives one line, either that failure's own (the file's) or the one for memory.
#
# ASIGNACIONES: PROGRAMA is built with tests/MemoriaLimitada.cpp, and its Nth allocation and every
# later one fail, for N = 0, 1, ... up to the first N that lets the run end normally; no limit of
# this machine is involved, so it runs the same under Wine. ESPACIO: the real program under
# "prlimit --as", which fails the C library's allocations too. The smallest limit that lets the run
# end normally is found by halving, then every page below it is tried, down to where the loader
# itself gives up, so the test holds whatever this machine's memory layout is.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Mostrar.cmake)

foreach(variable PROGRAMA ENTRADA ESPERADO PAUSA MODO SALIDA)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "SinMemoria.cmake: ${variable} is not set")
  endif()
endforeach()
file(READ ${ESPERADO} completo)
file(READ ${PAUSA} pausa)
string(APPEND completo "${pausa}")
# A console's line ends in CR LF; standard error is compared byte for byte, so a bare LF fails.
if(FIN_DE_LINEA_CRLF)
  set(sin_memoria "alumnos: no queda memoria\r\n")
else()
  set(sin_memoria "alumnos: no queda memoria\n")
endif()
set(redirigir "")
if(ERROR_DESTINO STREQUAL "CERRADA")
  set(sin_memoria "")
  string(APPEND redirigir " 2>&-")
elseif(ERROR_DESTINO STREQUAL "LLENA")
  set(sin_memoria "")
  string(APPEND redirigir " 2>/dev/full")
endif()
string(HEX "${sin_memoria}" sin_memoria_hex)
# With the output full, nothing of the dialogue is seen, and the whole run ends on the failed write.
if(DEFINED FALLO_DE_SALIDA)
  string(APPEND redirigir " >/dev/full")
  set(completo "")
  file(READ ${FALLO_DE_SALIDA} fallo_de_salida)
  if(FIN_DE_LINEA_CRLF)
    string(REPLACE "\n" "\r\n" fallo_de_salida "${fallo_de_salida}")
  endif()
  string(HEX "${fallo_de_salida}" fallo_de_salida_hex)
endif()
set(delante "")
if(redirigir)
  set(delante sh -c "exec \"$@\"${redirigir}" sh)
endif()

# One run with the given command in front of the program; sets estado, obtenido, errores and, for
# comparing, errores_hex. CMake drops the CR of a CR LF from every text it captures or reads, so
# standard error goes to a file that is read as hexadecimal.
function(correr)
  execute_process(COMMAND ${delante} ${ARGN} ${EMULADOR} ${PROGRAMA}
                  INPUT_FILE ${ENTRADA} OUTPUT_FILE ${SALIDA} ERROR_FILE ${SALIDA}.err RESULT_VARIABLE resultado
                  TIMEOUT 120)
  file(READ ${SALIDA} salida)
  file(READ ${SALIDA}.err error)
  file(READ ${SALIDA}.err error_hex HEX)
  if(FIN_DE_LINEA_CRLF)
    string(REPLACE "\r\n" "\n" salida "${salida}")
  endif()
  set(estado "${resultado}" PARENT_SCOPE)
  set(obtenido "${salida}" PARENT_SCOPE)
  set(errores "${error}" PARENT_SCOPE)
  set(errores_hex "${error_hex}" PARENT_SCOPE)
endfunction()

# How the last run ended: COMPLETA, SIN_MEMORIA, SIN_ARRANCAR (ESPACIO only) or a failure of the test.
function(juzgar que)
  string(FIND "${completo}" "${obtenido}" donde)
  if(DEFINED FALLO_DE_SALIDA AND estado STREQUAL "1" AND obtenido STREQUAL "" AND
     errores_hex STREQUAL fallo_de_salida_hex)
    set(final COMPLETA PARENT_SCOPE)
  elseif(NOT DEFINED FALLO_DE_SALIDA AND estado STREQUAL "0" AND obtenido STREQUAL completo AND errores STREQUAL "")
    set(final COMPLETA PARENT_SCOPE)
  elseif(estado STREQUAL "1" AND errores_hex STREQUAL sin_memoria_hex AND donde EQUAL 0)
    set(final SIN_MEMORIA PARENT_SCOPE)
  elseif(MODO STREQUAL "ESPACIO" AND estado STREQUAL "127" AND obtenido STREQUAL ""
         AND NOT errores MATCHES "^alumnos:")
    set(final SIN_ARRANCAR PARENT_SCOPE)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo
      "${que}: exit status ${estado}; expected the whole dialogue and status 0, or status 1 with the line for memory on standard error after the start of the dialogue")
    if(DEFINED FALLO_DE_SALIDA)
      file(WRITE ${SALIDA}.nada "")
      mostrar("standard output" "the empty one expected" ${SALIDA} ${SALIDA}.nada)
    else()
      mostrar("standard output" "the whole dialogue (${ESPERADO} + ${PAUSA})" ${SALIDA} ${ESPERADO} ${PAUSA})
    endif()
    escapar(error_escapado ${SALIDA}.err)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "standard error, escaped:\n${error_escapado}")
    message(FATAL_ERROR "${que}: not a way to end for want of memory (shown above)")
  endif()
endfunction()

set(vistas 0)
if(MODO STREQUAL "ASIGNACIONES")
  foreach(n RANGE 0 1000)
    correr(env ALUMNOS_ASIGNACIONES=${n})
    juzgar("allocations failing from number ${n} on")
    if(final STREQUAL "COMPLETA")
      break()
    endif()
    math(EXPR vistas "${vistas} + 1")
  endforeach()
  if(NOT final STREQUAL "COMPLETA")
    message(FATAL_ERROR "no run ended normally with up to 1000 allocations")
  endif()
  message(STATUS "runs out of memory cleanly at each of its ${vistas} allocations")
elseif(MODO STREQUAL "ESPACIO")
  set(pagina 4096)
  set(alto 1073741824)
  correr(prlimit --as=${alto})
  juzgar("address space limited to ${alto} bytes")
  if(NOT final STREQUAL "COMPLETA")
    message(FATAL_ERROR "the run does not end normally with ${alto} bytes of address space")
  endif()
  # Below a few pages the kernel cannot even map the program, and kills it; those limits are
  # only halved past, never judged.
  set(bajo 0)
  while(TRUE)
    math(EXPR medio "(${bajo} + ${alto}) / 2 / ${pagina} * ${pagina}")
    if(medio LESS_EQUAL bajo)
      break()
    endif()
    correr(prlimit --as=${medio})
    if(estado STREQUAL "0" AND obtenido STREQUAL completo)
      set(alto ${medio})
    else()
      set(bajo ${medio})
    endif()
  endwhile()
  set(sin_arrancar 0)
  set(limite ${alto})
  foreach(paso RANGE 1 1024)
    math(EXPR limite "${limite} - ${pagina}")
    correr(prlimit --as=${limite})
    juzgar("address space limited to ${limite} bytes")
    if(final STREQUAL "SIN_MEMORIA")
      math(EXPR vistas "${vistas} + 1")
    endif()
    if(final STREQUAL "SIN_ARRANCAR")
      math(EXPR sin_arrancar "${sin_arrancar} + 1")
      if(sin_arrancar EQUAL 16)
        break()
      endif()
    else()
      set(sin_arrancar 0)
    endif()
  endforeach()
  if(NOT sin_arrancar EQUAL 16)
    message(FATAL_ERROR "the loader still starts the program 4 MiB below the smallest limit it runs in (${alto})")
  endif()
  if(vistas EQUAL 0)
    message(FATAL_ERROR "no limit between the loader's and ${alto} bytes ran out of memory in the program")
  endif()
  message(STATUS "runs out of memory cleanly under ${vistas} limits below ${alto} bytes, down to where it cannot load")
else()
  message(FATAL_ERROR "SinMemoria.cmake: unknown MODO ${MODO}")
endif()
