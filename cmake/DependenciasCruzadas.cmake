# Before a cross build's .deb is packed: its Depends, from dpkg-shlibdeps on the program as a native
# build has them, with the libraries looked up among the cross compiler's own. Those are Debian's
# packages of the target's libraries, renamed for the build machine (libc6 as libc6-arm64-cross, and
# as libc6:arm64 in what they declare): the names are given back as the target knows them.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_ALUMNOS_RAIZ_CRUZADA)
  return()
endif()
set(programa "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/alumnos")
# dpkg-shlibdeps reads a debian/control in the folder it runs in, so it runs in one of its own.
set(carpeta "${CPACK_TOPLEVEL_DIRECTORY}/dependencias")
file(REMOVE_RECURSE "${carpeta}")
file(WRITE "${carpeta}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps "-l${CPACK_ALUMNOS_RAIZ_CRUZADA}/lib" -O "${programa}"
                WORKING_DIRECTORY "${carpeta}" RESULT_VARIABLE estado OUTPUT_VARIABLE salida ERROR_VARIABLE errores)
if(NOT estado STREQUAL "0" OR NOT salida MATCHES "^shlibs:Depends=([^\n]+)\n$")
  message(FATAL_ERROR "dpkg-shlibdeps on ${programa} (status ${estado}):\n${salida}${errores}")
endif()
set(dependencias "${CMAKE_MATCH_1}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" dependencias "${dependencias}")
string(REPLACE "-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}-cross" "" dependencias "${dependencias}")
message(STATUS "Depends: ${dependencias}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${dependencias}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
