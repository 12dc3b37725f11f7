# Run by CPack after it packs: each package is written again from its own contents with fixed
# owners (root, 0), modes (755 for folders and programs, 644 for the rest), times
# (SOURCE_DATE_EPOCH) and member order (by name, byte by byte). CPack writes the .tar.gz and the
# .zip with the owner of the files on disk and in the order the file system lists them, the zip's
# times in the local time zone, and the .deb with modes that follow the umask of the build.
set(fecha $ENV{SOURCE_DATE_EPOCH})
if(NOT fecha MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is unset: ReproducibleFecha.cmake runs before packing")
endif()

foreach(paquete IN LISTS CPACK_PACKAGE_FILES)
  # CPack lists the files it packs with a glob of its own folder, so where that path holds a glob's
  # characters it packs nothing, and says nothing.
  if(paquete MATCHES "[[*?]|]")
    message(FATAL_ERROR "${paquete}: CPack reads its folder's path as a pattern, which [, ], * and ? "
                        "break, and packs nothing: build the packages in a folder whose path has none")
  endif()
  if(paquete MATCHES "\\.deb$")
    set(herramientas dpkg-deb)
  elseif(paquete MATCHES "\\.tar\\.gz$")
    set(herramientas tar gzip)
  elseif(paquete MATCHES "\\.zip$")
    set(herramientas zip)
  else()
    message(FATAL_ERROR "No reproducible way to write ${paquete}")
  endif()
  foreach(herramienta IN LISTS herramientas)
    find_program(ALUMNOS_${herramienta} ${herramienta})
    if(NOT ALUMNOS_${herramienta})
      message(FATAL_ERROR "Writing ${paquete} reproducibly needs ${herramientas}")
    endif()
  endforeach()

  set(contenido ${paquete}.contenido)
  file(REMOVE_RECURSE ${contenido})
  if(paquete MATCHES "\\.deb$")
    execute_process(COMMAND ${ALUMNOS_dpkg-deb} --raw-extract ${paquete} ${contenido}
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(ARCHIVE_EXTRACT INPUT ${paquete} DESTINATION ${contenido})
  endif()
  file(REMOVE ${paquete})

  execute_process(COMMAND chmod -R a=rX,u+w ${contenido} COMMAND_ERROR_IS_FATAL ANY)
  # Listed in byte order of their names.
  file(GLOB_RECURSE miembros LIST_DIRECTORIES true RELATIVE ${contenido} ${contenido}/*)
  execute_process(COMMAND touch -h -d @${fecha} ${miembros}
                  WORKING_DIRECTORY ${contenido} COMMAND_ERROR_IS_FATAL ANY)
  list(JOIN miembros "\n" lista)
  file(WRITE ${contenido}.lista "${lista}\n")

  if(paquete MATCHES "\\.deb$")
    # dpkg-deb sorts the members and takes their times from SOURCE_DATE_EPOCH.
    execute_process(COMMAND ${ALUMNOS_dpkg-deb} --root-owner-group -Zgzip --build ${contenido} ${paquete}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  elseif(paquete MATCHES "\\.tar\\.gz$")
    execute_process(COMMAND ${ALUMNOS_tar} --create --file=- --format=gnu --no-recursion --owner=root:0
                            --group=root:0 --verbatim-files-from --files-from=${contenido}.lista
                    COMMAND ${ALUMNOS_gzip} -9 -n
                    WORKING_DIRECTORY ${contenido} OUTPUT_FILE ${paquete} COMMAND_ERROR_IS_FATAL ANY)
  else()
    # Without extra fields (no owner, no Unix times), and its one time written as UTC.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ALUMNOS_zip} -q -X -y -9 ${paquete} -@
                    WORKING_DIRECTORY ${contenido} INPUT_FILE ${contenido}.lista COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${contenido} ${contenido}.lista)
endforeach()
