# Cross build for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS 64-bit, on the Pi 3 and later
# and the Zero 2 W) with Debian's g++-aarch64-linux-gnu, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ALUMNOS_ARQUITECTURA_DEBIAN arm64)
set(alumnos_triplete aarch64-linux-gnu)
set(alumnos_qemu qemu-aarch64)
# The Raspberry Pi 3's.
set(alumnos_qemu_procesador cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCruzado.cmake)
