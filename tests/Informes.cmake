# Runs tests/InformesCaso.cpp's program under the Linux tests' own main and compares what it shows,
# and the files it keeps, byte for byte with tests/informes/: a failed test's first failure alone,
# cut to 20 lines, and the file that keeps all of them; a skip as CTest tells it; nothing of a pass.
#
#   cmake -DPROGRAMA=exe [-DEMULADOR=runner] -DCARPETA=folder -DMUESTRAS=tests/informes -P Informes.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${CARPETA})
file(MAKE_DIRECTORY ${CARPETA})
# A file that a failed run before left for the test that now passes goes.
file(WRITE ${CARPETA}/Informes.Pasa.txt "de antes\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ALUMNOS_INFORMES=${CARPETA} ${EMULADOR} ${PROGRAMA}
                OUTPUT_FILE ${CARPETA}/mostrado ERROR_VARIABLE errores RESULT_VARIABLE estado)
if(estado EQUAL 0)
  message(FATAL_ERROR "a run with failed tests ended with status 0")
endif()
if(EXISTS ${CARPETA}/Informes.Pasa.txt)
  message(FATAL_ERROR "the file of a test that now passes is still there")
endif()
# The sources' folder and the folder of the files, named by words.
get_filename_component(fuentes ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(distintos "")
foreach(nombre IN ITEMS mostrado Informes.FallaDosVeces.txt Informes.FallaConUnInformeLargo.txt)
  if(NOT EXISTS ${CARPETA}/${nombre})
    message(FATAL_ERROR "${nombre} was not written")
  endif()
  file(READ ${CARPETA}/${nombre} texto)
  string(REPLACE "${CARPETA}" "CARPETA" texto "${texto}")
  string(REPLACE "${fuentes}/" "" texto "${texto}")
  file(WRITE ${CARPETA}/${nombre}.visto "${texto}")
  execute_process(COMMAND diff -u ${MUESTRAS}/${nombre} ${CARPETA}/${nombre}.visto RESULT_VARIABLE distinto)
  if(NOT distinto EQUAL 0)
    list(APPEND distintos ${nombre})
  endif()
endforeach()
if(distintos)
  message(FATAL_ERROR "not as in ${MUESTRAS}: ${distintos} (the diffs are above)")
endif()
