# Runs the program once on a given standard input and compares its whole standard output, byte for
# byte, with the expected dialogue followed by the expected pause, its whole standard error with the
# expected one (empty unless given), and its exit status with the expected one (0 unless given).
#
#   cmake -DPROGRAMA=exe [-DEMULADOR=runner] -DENTRADA=file -DESPERADO=file [-DPAUSA=file]
#         [-DDESTINO=where [-DLIMITE=bytes]] [-DESTADO=n] [-DERRORES=file] [-DFIN_DE_LINEA_CRLF=ON]
#         [-DERROR_DESTINO=CERRADA|LLENA]
#         -DSALIDA=file
#         -P Comparar.cmake
#
# With FIN_DE_LINEA_CRLF, a CR LF in the output counts as the line end a console writes.
# ERROR_DESTINO starts the program with its standard error closed or on a full device, so that no
# line can be written there; the standard error compared is then empty.
# ENTRADA=CERRADA starts the program with its standard input closed, not merely empty.
# DESTINO says where the program's standard output goes: to SALIDA (the default), LLENA (a full
# device; SALIDA then stays empty), CERRADA (closed; SALIDA stays empty), LECTOR_BREVE (a pipe
# whose reader passes the first line on to SALIDA and then goes away, SIGPIPE ignored),
# LECTOR_BREVE_CON_SIGPIPE (the same with SIGPIPE at its default action), or LIMITADA (SALIDA, a
# file that may grow to LIMITE bytes and no further; SIGXFSZ ignored, so the write past it fails).
#
# A difference is shown as a unified diff of the expected and the actual bytes, each written as
# text in which every byte shows: printable ASCII and line ends as they are, a backslash doubled,
# and tab, CR and any other byte escaped (\t, \r, \xHH). The diff goes to standard output as diff
# writes it, since message() would reflow it; the actual standard error is kept next to SALIDA.
cmake_minimum_required(VERSION 3.25)

foreach(variable PROGRAMA ENTRADA ESPERADO SALIDA)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Comparar.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT DEFINED ESTADO)
  set(ESTADO 0)
endif()

set(redirecciones "")
set(entrada_de_orden INPUT_FILE ${ENTRADA})
if(ENTRADA STREQUAL "CERRADA")
  string(APPEND redirecciones " <&-")
  set(entrada_de_orden "")
endif()
if(NOT DEFINED DESTINO OR DESTINO STREQUAL "")
elseif(DESTINO STREQUAL "LLENA")
  string(APPEND redirecciones " >/dev/full")
elseif(DESTINO STREQUAL "CERRADA")
  string(APPEND redirecciones " >&-")
elseif(NOT DESTINO MATCHES "^(LECTOR_BREVE|LECTOR_BREVE_CON_SIGPIPE|LIMITADA)$")
  message(FATAL_ERROR "Comparar.cmake: unknown DESTINO ${DESTINO}")
endif()
if(ERROR_DESTINO STREQUAL "CERRADA")
  string(APPEND redirecciones " 2>&-")
elseif(ERROR_DESTINO STREQUAL "LLENA")
  string(APPEND redirecciones " 2>/dev/full")
endif()

set(orden ${EMULADOR} ${PROGRAMA})
set(salida_de_orden OUTPUT_FILE ${SALIDA})
if(DESTINO STREQUAL "LECTOR_BREVE")
  set(orden sh ${CMAKE_CURRENT_LIST_DIR}/LectorBreve.sh ${orden})
elseif(DESTINO STREQUAL "LECTOR_BREVE_CON_SIGPIPE")
  set(orden sh ${CMAKE_CURRENT_LIST_DIR}/LectorBreve.sh --con-sigpipe ${orden})
elseif(DESTINO STREQUAL "LIMITADA")
  if(NOT DEFINED LIMITE)
    message(FATAL_ERROR "Comparar.cmake: DESTINO LIMITADA needs LIMITE")
  endif()
  # The limit holds only for a file the program writes itself, not for a pipe that CMake reads. The
  # file's path comes as an argument, so that the shell takes it as it is.
  set(orden sh -c "trap '' XFSZ && salida=$1 && shift && exec prlimit --fsize=${LIMITE} -- \"$@\" >\"$salida\""
            sh ${SALIDA} ${orden})
  set(salida_de_orden OUTPUT_QUIET)
endif()
if(NOT redirecciones STREQUAL "")
  set(orden sh -c "exec \"$@\"${redirecciones}" sh ${orden})
endif()

execute_process(
  COMMAND ${orden}
  ${entrada_de_orden}
  ${salida_de_orden}
  ERROR_FILE ${SALIDA}.errores
  RESULT_VARIABLE estado
  TIMEOUT 120)

file(READ ${SALIDA} obtenido)
file(READ ${SALIDA}.errores errores)
file(READ ${ESPERADO} esperado)
set(fuentes_esperadas ${ESPERADO})
if(DEFINED PAUSA)
  file(READ ${PAUSA} pausa)
  string(APPEND esperado "${pausa}")
  string(APPEND fuentes_esperadas " + ${PAUSA}")
endif()
set(errores_esperados "")
if(DEFINED ERRORES)
  file(READ ${ERRORES} errores_esperados)
endif()
if(FIN_DE_LINEA_CRLF)
  string(REPLACE "\r\n" "\n" obtenido "${obtenido}")
  string(REPLACE "\r\n" "\n" errores "${errores}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Mostrar.cmake)

set(fallos "")
if(NOT estado STREQUAL ESTADO)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "exit status: ${estado}, expected ${ESTADO}")
  list(APPEND fallos "exit status")
endif()
if(NOT errores STREQUAL errores_esperados)
  if(DEFINED ERRORES)
    mostrar("standard error" "${ERRORES}" ${SALIDA}.errores ${ERRORES})
  else()
    file(WRITE ${SALIDA}.nada "")
    mostrar("standard error" "the empty one expected" ${SALIDA}.errores ${SALIDA}.nada)
  endif()
  list(APPEND fallos "standard error")
endif()
if(NOT obtenido STREQUAL esperado)
  mostrar("standard output" "${fuentes_esperadas}" ${SALIDA} ${ESPERADO} ${PAUSA})
  list(APPEND fallos "standard output")
endif()
if(fallos)
  list(JOIN fallos ", " fallos)
  message(FATAL_ERROR "${fallos}: not as expected (shown above)")
endif()
