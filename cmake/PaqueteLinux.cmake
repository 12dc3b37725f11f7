# Read by CPack for each Linux generator: the .deb takes the program that uses the system's
# libraries, the .tar.gz the one linked statically; both take the documents.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(programa dinamico)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  if(NOT CPACK_ALUMNOS_ESTATICO)
    message(FATAL_ERROR "The .tar.gz takes the static program, which this build has none of: the C "
                        "library could not be linked statically (on Debian: install libc6-dev)")
  endif()
  set(programa estatico)
else()
  return()
endif()
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 carpeta)
set(CPACK_INSTALL_CMAKE_PROJECTS "${carpeta};alumnos;documentos;/;${carpeta};alumnos;${programa};/")
