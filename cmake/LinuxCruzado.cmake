# Cross build for Linux on another processor with Debian's cross compiler for the GNU triplet
# `alumnos_triplete`, its Debian architecture `ALUMNOS_ARQUITECTURA_DEBIAN` (the packages' own).
# Where qemu-user for `alumnos_qemu` is installed, built programs and tests run under it, on the
# oldest processor the packages are for (`alumnos_qemu_procesador`), so that an instruction it lacks
# shows; their shared libraries are the cross compiler's own, where a Raspberry Pi has its system's.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${alumnos_triplete}-gcc)
set(CMAKE_CXX_COMPILER ${alumnos_triplete}-g++)

set(ALUMNOS_RAIZ_CRUZADA /usr/${alumnos_triplete})
set(CMAKE_FIND_ROOT_PATH ${ALUMNOS_RAIZ_CRUZADA})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ALUMNOS_QEMU ${alumnos_qemu})
if(ALUMNOS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ALUMNOS_QEMU} -cpu ${alumnos_qemu_procesador} -L ${ALUMNOS_RAIZ_CRUZADA})
endif()
