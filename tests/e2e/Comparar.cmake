# Runs the program once on a given standard input and compares its whole standard output, byte for
# byte, with the expected dialogue followed by the expected pause; standard error must stay empty
# and the exit status must be 0.
#
#   cmake -DPROGRAMA=exe [-DEMULADOR=runner] -DENTRADA=file -DESPERADO=file -DPAUSA=file
#         [-DFIN_DE_LINEA_CRLF=ON] -DSALIDA=file -P Comparar.cmake
#
# With FIN_DE_LINEA_CRLF, a CR LF in the output counts as the line end a console writes.
# ENTRADA=CERRADA starts the program with its standard input closed, not merely empty.
cmake_minimum_required(VERSION 3.25)

foreach(variable PROGRAMA ENTRADA ESPERADO PAUSA SALIDA)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Comparar.cmake: ${variable} is not set")
  endif()
endforeach()

if(ENTRADA STREQUAL "CERRADA")
  set(orden sh -c "exec \"$@\" <&-" sh ${EMULADOR} ${PROGRAMA})
  set(entrada_de_orden "")
else()
  set(orden ${EMULADOR} ${PROGRAMA})
  set(entrada_de_orden INPUT_FILE ${ENTRADA})
endif()

execute_process(
  COMMAND ${orden}
  ${entrada_de_orden}
  OUTPUT_FILE ${SALIDA}
  ERROR_VARIABLE errores
  RESULT_VARIABLE estado
  TIMEOUT 120)

file(READ ${SALIDA} obtenido)
file(READ ${ESPERADO} esperado)
file(READ ${PAUSA} pausa)
string(APPEND esperado "${pausa}")
if(FIN_DE_LINEA_CRLF)
  string(REPLACE "\r\n" "\n" obtenido "${obtenido}")
endif()

set(fallos "")
if(NOT estado STREQUAL "0")
  string(APPEND fallos "exit status: ${estado}\n")
endif()
if(NOT errores STREQUAL "")
  string(APPEND fallos "standard error is not empty:\n${errores}\n")
endif()
if(NOT obtenido STREQUAL esperado)
  string(APPEND fallos "standard output differs from ${ESPERADO} + ${PAUSA}; it was kept in ${SALIDA}\n"
                       "--- expected ---\n${esperado}\n--- got ---\n${obtenido}\n---\n")
endif()
if(NOT fallos STREQUAL "")
  message(FATAL_ERROR "${fallos}")
endif()
