# openpty is in the C library from glibc 2.34 on, and in libutil before.
include(CheckSymbolExists)
check_symbol_exists(openpty pty.h ALUMNOS_OPENPTY_EN_LIBC)
if(NOT ALUMNOS_OPENPTY_EN_LIBC)
  find_library(ALUMNOS_LIBUTIL util REQUIRED)
endif()

# Links 'objetivo' with the library that has openpty, where that is not the C library.
function(alumnos_enlazar_openpty objetivo)
  if(NOT ALUMNOS_OPENPTY_EN_LIBC)
    target_link_libraries(${objetivo} PRIVATE ${ALUMNOS_LIBUTIL})
  endif()
endfunction()
