# Writes the Debian copyright file, in its machine-readable format, from LICENSE: the copyright line
# becomes the Copyright field and the licence's text the Expat (MIT) licence's.
#
#   cmake -DNOMBRE=project -DLICENCIA=LICENSE -DSALIDA=copyright -P Copyright.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${LICENCIA} licencia)
if(NOT licencia MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "${LICENCIA} is not the MIT licence: title, copyright line, then its text")
endif()
set(titular "${CMAKE_MATCH_1}")
set(texto "${CMAKE_MATCH_2}")
# Each line of the text indented by one blank, an empty line written as " .".
string(REPLACE "\n" "\n " texto " ${texto}")
string(REPLACE "\n \n" "\n .\n" texto "${texto}")

file(WRITE ${SALIDA}
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${NOMBRE}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${titular}\n"
     "License: Expat\n"
     "${texto}\n")
