# Cross build for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS 64-bit, Pi 3 and later) with
# Debian's g++-aarch64-linux-gnu, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ALUMNOS_ARQUITECTURA_DEBIAN arm64)
set(alumnos_triplete aarch64-linux-gnu)
set(alumnos_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCruzado.cmake)
