# Runs the fuzzer on its set number of inputs with all its output in a log, then prints one line of
# figures: inputs run, seconds taken and findings (inputs that crashed, leaked, hung or ran out of
# memory, each kept as a file). On a failure it also shows the log's report of it.
#
#   cmake -DFUZZER=exe -DEJECUCIONES=n -DARTEFACTOS=dir/ -DLOG=file -DCORPUS="dir;dir" -P Correr.cmake
cmake_minimum_required(VERSION 3.25)

foreach(variable FUZZER EJECUCIONES ARTEFACTOS LOG CORPUS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Correr.cmake: ${variable} is not set")
  endif()
endforeach()

string(TIMESTAMP inicio "%s")
execute_process(
  COMMAND ${FUZZER} -runs=${EJECUCIONES} -timeout=10 -print_final_stats=1 -artifact_prefix=${ARTEFACTOS}
          ${CORPUS}
  OUTPUT_FILE ${LOG}
  ERROR_FILE ${LOG}
  RESULT_VARIABLE estado)
string(TIMESTAMP fin "%s")
math(EXPR segundos "${fin} - ${inicio}")

file(STRINGS ${LOG} ejecuciones REGEX "^stat::number_of_executed_units:")
string(REGEX REPLACE "[^0-9]" "" ejecuciones "${ejecuciones}")
if(ejecuciones STREQUAL "")
  set(ejecuciones "?")
endif()
file(STRINGS ${LOG} hallazgos REGEX "Test unit written to .*(crash|leak|timeout|oom)-[^/]*$")
list(LENGTH hallazgos cuantos)
message("summary: fuzz: ${ejecuciones} runs in ${segundos} s, findings: ${cuantos}")

if(NOT estado STREQUAL "0" OR cuantos GREATER 0)
  # libFuzzer stops at its first finding, so its report runs from the first line of the dialogue
  # check's or a sanitizer's report to the log's end.
  file(READ ${LOG} texto)
  string(REGEX MATCH "(exit status |==[0-9]+==|[^\n]*runtime error:).*" informe "${texto}")
  string(SUBSTRING "${informe}" 0 8000 informe)
  message("${informe}")
  message(FATAL_ERROR "the fuzzer failed (exit status ${estado}); whole log: ${LOG}")
endif()
