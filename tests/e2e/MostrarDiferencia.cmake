# How Comparar.cmake shows a run that differs in every way it checks: its whole output, the build's
# and the sources' folders named by words, compared byte for byte with tests/e2e/diferencia.muestra.
#
#   cmake -DCARPETA=build_folder -P MostrarDiferencia.cmake
cmake_minimum_required(VERSION 3.25)

set(e2e ${CMAKE_CURRENT_LIST_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DEMULADOR=sh -DPROGRAMA=${e2e}/distinto.sh -DENTRADA=/dev/null
          -DESPERADO=${e2e}/distinto.out -DSALIDA=${CARPETA}/diferencia.salida -P ${e2e}/Comparar.cmake
  WORKING_DIRECTORY ${CARPETA}
  OUTPUT_VARIABLE mostrado
  ERROR_VARIABLE mostrado
  RESULT_VARIABLE estado)
if(estado EQUAL 0)
  message(FATAL_ERROR "Comparar.cmake passed a run that differs")
endif()
string(REPLACE "${CARPETA}" "BUILD" mostrado "${mostrado}")
string(REPLACE "${e2e}" "E2E" mostrado "${mostrado}")
# The line of Comparar.cmake that fails moves with every change to it.
string(REGEX REPLACE "Comparar\\.cmake:[0-9]+ " "Comparar.cmake:N " mostrado "${mostrado}")
file(WRITE ${CARPETA}/diferencia.mostrado "${mostrado}")
execute_process(COMMAND diff -u ${e2e}/diferencia.muestra ${CARPETA}/diferencia.mostrado RESULT_VARIABLE distinto)
if(NOT distinto EQUAL 0)
  message(FATAL_ERROR "Comparar.cmake's display differs from tests/e2e/diferencia.muestra (the diff is above)")
endif()
