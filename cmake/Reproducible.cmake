# The same source gives the same program and the same packages, byte for byte, whatever the folder,
# the time, the time zone, the umask or the user of the build.

# Taken by the program's own targets: no path of the build machine in the objects (__FILE__, debug
# information), no build date (__DATE__ and __TIME__ are warned of), and no link time in the
# Windows program's header.
add_library(alumnos_reproducible INTERFACE)
if(NOT MSVC)
  # The last map that matches wins, so a build folder inside the source maps to build/.
  target_compile_options(alumnos_reproducible INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                         -ffile-prefix-map=${PROJECT_BINARY_DIR}=build -Wdate-time)
endif()
if(MINGW)
  # binutils' strip writes the time of stripping into a PE header, so the Windows program is not
  # stripped when packed but by the linker itself, which writes no time.
  target_link_options(alumnos_reproducible INTERFACE -Wl,--no-insert-timestamp
                      $<$<CONFIG:Release,MinSizeRel>:-s>)
endif()

# Packages: every generator takes its time stamp from the commit being built, and every package is
# then written again with fixed owners, modes, times and member order.
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleFecha.cmake)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleArchivos.cmake)
