# Cross build for Linux on another processor with Debian's cross compiler for the GNU triplet
# `alumnos_triplete`, its Debian architecture `ALUMNOS_ARQUITECTURA_DEBIAN` (the packages' own).
# Where qemu-user for `alumnos_qemu` is installed, built programs and tests run under it, on the
# oldest processor the packages are for (`alumnos_qemu_procesador`), so that an instruction it lacks
# shows; their shared libraries are the cross compiler's own, where a Raspberry Pi has its system's.
set(CMAKE_SYSTEM_NAME Linux)

# Where the cross compiler is missing, one sentence naming the package to install, in place of
# CMake's own; the failed search is not kept, so the next configure looks again.
if(NOT CMAKE_CXX_COMPILER)
  find_program(ALUMNOS_CXX_CRUZADO ${alumnos_triplete}-g++)
  if(NOT ALUMNOS_CXX_CRUZADO)
    unset(ALUMNOS_CXX_CRUZADO CACHE)
    message(FATAL_ERROR "No C++ compiler for ${alumnos_triplete} found: install g++-${alumnos_triplete} (on "
                        "Debian: sudo apt-get install g++-${alumnos_triplete}), or set CMAKE_CXX_COMPILER to "
                        "another, and configure again.")
  endif()
  set(CMAKE_CXX_COMPILER ${ALUMNOS_CXX_CRUZADO})
endif()
set(CMAKE_C_COMPILER ${alumnos_triplete}-gcc)

set(ALUMNOS_RAIZ_CRUZADA /usr/${alumnos_triplete})
set(CMAKE_FIND_ROOT_PATH ${ALUMNOS_RAIZ_CRUZADA})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ALUMNOS_QEMU ${alumnos_qemu})
if(ALUMNOS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ALUMNOS_QEMU} -cpu ${alumnos_qemu_procesador} -L ${ALUMNOS_RAIZ_CRUZADA})
  # Kept for the packages' check, which runs the packaged program the same way.
  set(ALUMNOS_EMULADOR "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE INTERNAL "How the build's programs run here")
endif()
