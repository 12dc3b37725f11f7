# Before a cross build's .deb is packed: its Depends come from CPack's dpkg-shlibdeps, as a native
# build's do, which finds each library the program needs among the target's own packages, installed
# beside this machine's (Debian's multiarch: libc6:arm64 and so on). Their symbols files give each
# symbol the oldest version that has it. The cross compiler's copies are packed under other names
# with no symbols file, only the version they were built from, so they are no stand-in.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_ALUMNOS_CRUZADO)
  return()
endif()
set(arquitectura ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
set(faltan "")
foreach(paquete IN ITEMS libc6 libstdc++6 libgcc-s1)
  execute_process(COMMAND dpkg-query -W -f=\${Status} ${paquete}:${arquitectura}
                  OUTPUT_VARIABLE estado ERROR_QUIET)
  if(NOT estado STREQUAL "install ok installed")
    list(APPEND faltan ${paquete}:${arquitectura})
  endif()
endforeach()
if(faltan)
  list(JOIN faltan " " faltan)
  message(FATAL_ERROR "The .deb's dependencies are read from the ${arquitectura} system's own libraries, "
                      "which are not installed here: install ${faltan} (on Debian: sudo dpkg "
                      "--add-architecture ${arquitectura} && sudo apt-get update && sudo apt-get install ${faltan})")
endif()
