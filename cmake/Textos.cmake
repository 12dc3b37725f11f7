# Values that the packages and the Windows version resource take from the project's own texts, so
# that each text is written once: the title and the copyright line of LICENSE, and the paragraph
# under the README's title as the package's long description.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
                                                               ${PROJECT_SOURCE_DIR}/README.md)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ALUMNOS_LICENCIA LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ALUMNOS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ALUMNOS_LICENCIA OR NOT ALUMNOS_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no title or no copyright line")
endif()

# The first paragraph after the title, rewrapped to lines of at most 79 characters.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "(^|\n)# [^\n]*\n\n([^\n<][^\n]*(\n[^\n<][^\n]*)*)")
  message(FATAL_ERROR "README.md has no title followed by a paragraph")
endif()
string(REGEX REPLACE "[ \n]+" ";" palabras "${CMAKE_MATCH_2}")
set(ALUMNOS_DESCRIPCION "")
set(linea "")
foreach(palabra IN LISTS palabras)
  string(LENGTH "${linea} ${palabra}" largo)
  if(linea STREQUAL "")
    set(linea "${palabra}")
  elseif(largo GREATER 79)
    string(APPEND ALUMNOS_DESCRIPCION "${linea}\n")
    set(linea "${palabra}")
  else()
    string(APPEND linea " ${palabra}")
  endif()
endforeach()
string(APPEND ALUMNOS_DESCRIPCION "${linea}")
unset(readme)
unset(palabras)
unset(linea)
unset(largo)
