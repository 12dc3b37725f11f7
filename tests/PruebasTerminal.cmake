# The terminal tests' program, pruebas_terminal: a pseudo-terminal of this machine drives the program
# as a person would. PROGRAMA is the program, or a command that runs it; BAJO_QEMU, where that command
# runs it under qemu-user, whose cases that qemu cannot carry then skip themselves.
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Openpty.cmake)

function(alumnos_pruebas_terminal programa)
  cmake_parse_arguments(PARSE_ARGV 1 terminal "BAJO_QEMU" "" "")
  set(fuentes ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_executable(pruebas_terminal ${fuentes}/PruebasTerminalTeclas.cpp ${fuentes}/PruebasTerminalSenales.cpp
                                  ${fuentes}/PruebasTerminalSalida.cpp ${fuentes}/PruebasTerminalShell.cpp
                                  ${fuentes}/PruebasTerminalShellAjustes.cpp ${fuentes}/PruebasTerminalDescripciones.cpp
                                  ${fuentes}/PruebasAyudantes.cpp
                                  ${fuentes}/MainPruebas.cpp)
  target_link_libraries(pruebas_terminal PRIVATE GTest::gtest)
  target_compile_definitions(pruebas_terminal PRIVATE "ALUMNOS_PROGRAMA=\"${programa}\""
                             $<$<BOOL:${terminal_BAJO_QEMU}>:ALUMNOS_BAJO_QEMU>)
  alumnos_enlazar_openpty(pruebas_terminal)
  gtest_discover_tests(pruebas_terminal DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT ALUMNOS_INFORMES=${CMAKE_BINARY_DIR}/informes)
endfunction()
