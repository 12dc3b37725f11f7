# Cross build for 32-bit ARM Linux with hardware floating point (Debian's armhf: Raspberry Pi OS
# 32-bit, every model from the Pi 2) with Debian's g++-arm-linux-gnueabihf, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ALUMNOS_ARQUITECTURA_DEBIAN armhf)
set(alumnos_triplete arm-linux-gnueabihf)
set(alumnos_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCruzado.cmake)
