# Hardening: the guard rails a distribution builds its own programs with, taken by the program's own
# targets (not by third-party code) through the interface target alumnos_endurecimiento. Every flag
# is tried on the compiler and linker at hand first, so a toolchain that lacks one still builds.
# The compile options are for C++ only: a resource compiler in the same target would reject them.
option(ALUMNOS_ENDURECER "Build the program hardened (stack canaries, fortified libc calls, full RELRO, ...)" ON)

add_library(alumnos_endurecimiento INTERFACE)
if(NOT ALUMNOS_ENDURECER)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Adds the compile option when the compiler takes it, and to the link as well when ENLACE follows.
function(alumnos_endurecer_con opcion variable)
  check_cxx_compiler_flag(${opcion} ${variable})
  if(${variable})
    target_compile_options(alumnos_endurecimiento INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${opcion}>)
    if("ENLACE" IN_LIST ARGN)
      target_link_options(alumnos_endurecimiento INTERFACE ${opcion})
    endif()
  endif()
endfunction()

# Adds the link option when the linker takes it.
function(alumnos_enlazar_con opcion variable)
  check_linker_flag(CXX ${opcion} ${variable})
  if(${variable})
    target_link_options(alumnos_endurecimiento INTERFACE ${opcion})
  endif()
endfunction()

if(MSVC)
  # Buffer security checks, Control Flow Guard, and an image that loads at a random address with
  # its data not executable.
  alumnos_endurecer_con(/GS ALUMNOS_TIENE_GS)
  alumnos_endurecer_con(/guard:cf ALUMNOS_TIENE_GUARD_CF)
  if(ALUMNOS_TIENE_GUARD_CF)
    alumnos_enlazar_con(/GUARD:CF ALUMNOS_ENLAZA_GUARD_CF)
  endif()
  alumnos_enlazar_con(/DYNAMICBASE ALUMNOS_ENLAZA_DYNAMICBASE)
  alumnos_enlazar_con(/NXCOMPAT ALUMNOS_ENLAZA_NXCOMPAT)
elseif(MINGW)
  # ASLR and DEP, said outright instead of left to the linker's default, which older binutils had off.
  alumnos_enlazar_con(LINKER:--dynamicbase ALUMNOS_ENLAZA_DYNAMICBASE)
  alumnos_enlazar_con(LINKER:--nxcompat ALUMNOS_ENLAZA_NXCOMPAT)
  # The canary needs the toolchain's stack-protector runtime, linked into the program as the C++
  # runtime is. It is used only when a program built with it still needs no DLL beyond those the
  # tests allow, so a runtime that seeds the canary through some other DLL is left out (GCC's
  # libssp takes ADVAPI32.dll, which every Windows has).
  if(NOT DEFINED ALUMNOS_CANARIO_WINDOWS)
    set(sonda ${CMAKE_BINARY_DIR}/CMakeFiles/alumnos_canario)
    file(WRITE ${sonda}/sonda.cpp [[
      #include <cstring>
      int main(int argc, char** argv) { char b[64]; std::strncpy(b, argv[0], sizeof b - 1); b[63] = 0; return b[argc]; }
    ]])
    try_compile(enlaza SOURCES ${sonda}/sonda.cpp
                COMPILE_DEFINITIONS -fstack-protector-strong
                LINK_OPTIONS -static -fstack-protector-strong
                COPY_FILE ${sonda}/sonda.exe)
    set(canario OFF)
    if(enlaza)
      execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAMA=${sonda}/sonda.exe
                              -P ${PROJECT_SOURCE_DIR}/tests/DllPermitidas.cmake
                      RESULT_VARIABLE estado OUTPUT_VARIABLE por_que ERROR_VARIABLE por_que)
      if(estado STREQUAL "0")
        set(canario ON)
      else()
        string(REGEX MATCH ": [^:\n]+\n" por_que "${por_que}")
        string(REGEX REPLACE "[:\n ]+" " " por_que "${por_que}")
        string(STRIP "${por_que}" por_que)
        message(STATUS "Hardening: no stack protector on Windows, its runtime would import ${por_que}")
      endif()
    else()
      message(STATUS "Hardening: no stack protector, its runtime does not link statically")
    endif()
    set(ALUMNOS_CANARIO_WINDOWS ${canario} CACHE INTERNAL "The stack protector links in with no new DLL")
  endif()
  if(ALUMNOS_CANARIO_WINDOWS)
    target_compile_options(alumnos_endurecimiento INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>)
    target_link_options(alumnos_endurecimiento INTERFACE -fstack-protector-strong)
  endif()
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # A canary in every function with an array or an address-taken local on its stack.
  alumnos_endurecer_con(-fstack-protector-strong ALUMNOS_TIENE_CANARIO ENLACE)
  # Large stack frames are probed page by page, so the stack cannot be made to jump its guard page.
  alumnos_endurecer_con(-fstack-clash-protection ALUMNOS_TIENE_STACK_CLASH)
  # Intel CET: indirect-branch landing pads and shadow-stack markings.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    alumnos_endurecer_con(-fcf-protection ALUMNOS_TIENE_CET)
  endif()
  # Its counterpart on 64-bit ARM: return addresses signed (PAC) and indirect-branch landing pads
  # (BTI), both in instructions that processors without them run as no-ops. BTI holds only where
  # every object of the program is marked for it, which Debian 12's start-up objects are not.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    alumnos_endurecer_con(-mbranch-protection=standard ALUMNOS_TIENE_BTI_PAC ENLACE)
  endif()

  # The C library checks the calls whose buffer sizes the compiler knows. Level 3 also covers the
  # sizes known only at run time and needs __builtin_dynamic_object_size. It works only when the
  # compiler optimises, so only the optimised build types get it. The sanitizers leave it out: the
  # checking variants of the string and memory calls bypass their interceptors, which would no longer
  # see those calls. Any level set earlier (as a distribution's build flags do) is undone first.
  if(NOT ALUMNOS_SANITIZADORES AND NOT ALUMNOS_FUZZ)
    check_cxx_source_compiles([[
      int main(int argc, char**) { char b[8]; return static_cast<int>(__builtin_dynamic_object_size(b + argc, 0)); }
    ]] ALUMNOS_FORTIFY_3)
    if(ALUMNOS_FORTIFY_3)
      set(nivel 3)
    else()
      set(nivel 2)
    endif()
    target_compile_options(alumnos_endurecimiento INTERFACE
                           "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${nivel}>")
  endif()

  # A position-independent executable, so that ASLR moves the program's own code too.
  check_pie_supported(OUTPUT_VARIABLE sin_pie LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set_property(TARGET alumnos_endurecimiento PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
  else()
    message(STATUS "Hardening: no position-independent executable: ${sin_pie}")
  endif()

  # Full RELRO: every relocation is resolved at start-up and the tables made read-only.
  alumnos_enlazar_con(LINKER:-z,relro ALUMNOS_ENLAZA_RELRO)
  alumnos_enlazar_con(LINKER:-z,now ALUMNOS_ENLAZA_NOW)
endif()
