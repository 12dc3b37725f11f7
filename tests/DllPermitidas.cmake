# Fails when the Windows program imports a DLL beyond those every Windows has.
#   cmake -DOBJDUMP=tool -DPROGRAMA=exe -P DllPermitidas.cmake
cmake_minimum_required(VERSION 3.25)
# Part of every Windows NT release. ADVAPI32.dll is where the stack protector's runtime takes the
# random numbers that seed its canary.
set(permitidas KERNEL32.dll msvcrt.dll ADVAPI32.dll)
# objdump speaks the host's language, and its headings are what is read below.
set(ENV{LC_ALL} C)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAMA} OUTPUT_VARIABLE cabeceras RESULT_VARIABLE estado)
if(NOT estado STREQUAL "0")
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAMA} failed: ${estado}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" nombres "${cabeceras}")
set(ajenas "")
foreach(nombre IN LISTS nombres)
  string(REPLACE "DLL Name: " "" dll "${nombre}")
  string(STRIP "${dll}" dll)
  if(NOT dll IN_LIST permitidas)
    list(APPEND ajenas ${dll})
  endif()
endforeach()
if(NOT nombres)
  message(FATAL_ERROR "no import table found in ${PROGRAMA}")
endif()
if(ajenas)
  message(FATAL_ERROR "${PROGRAMA} needs DLLs that Windows does not have: ${ajenas}")
endif()
