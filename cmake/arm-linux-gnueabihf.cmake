# Cross build for 32-bit ARM Linux with hardware floating point (Debian's armhf: ARMv7 and later, so
# Raspberry Pi OS 32-bit on the Pi 2 and later, not the ARMv6 Pi 1 and Zero) with Debian's
# g++-arm-linux-gnueabihf, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ALUMNOS_ARQUITECTURA_DEBIAN armhf)
set(alumnos_triplete arm-linux-gnueabihf)
set(alumnos_qemu qemu-arm)
# The Raspberry Pi 2's.
set(alumnos_qemu_procesador cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCruzado.cmake)
