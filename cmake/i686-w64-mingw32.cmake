# Cross build for the 32-bit Windows console with MinGW-w64 (Debian's g++-mingw-w64-i686).
# Where Wine is installed, built programs and tests run under it, in a Wine prefix of the build's
# own, with Wine's debug output, its first-run installers and its menu entries off (those it would
# write into the home folder), its server's folder in the build folder, not in the system's
# temporary one, and in the C locale: Wine's own messages, such as the pause prompt, follow the
# host's language otherwise.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ALUMNOS_WINE wine)
if(ALUMNOS_WINE)
  set(ALUMNOS_WINE_ENTORNO LC_ALL=C WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
                           WINEPREFIX=${CMAKE_BINARY_DIR}/wine TMPDIR=${CMAKE_BINARY_DIR})
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${ALUMNOS_WINE_ENTORNO} ${ALUMNOS_WINE})
endif()
