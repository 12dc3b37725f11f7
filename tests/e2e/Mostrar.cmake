# How the end-to-end checks show what a run wrote that was not expected: each byte as it is, escaped
# where it would not show, in a diff written to the test's output as diff writes it (message() would
# reflow it). Included by Comparar.cmake and SinMemoria.cmake.

# escapar(VARIABLE FILE...): the bytes of the files one after the other, as text in which each byte
# shows. With FIN_DE_LINEA_CRLF, a CR LF counts as a line end, as in the comparison.
function(escapar variable)
  set(hex "")
  foreach(archivo IN LISTS ARGN)
    file(READ ${archivo} parte HEX)
    string(APPEND hex "${parte}")
  endforeach()
  # Each byte's two digits and a mark that no escaped form holds, so that each replacement below
  # takes one whole byte.
  string(ASCII 1 marca)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1${marca}" texto "${hex}")
  if(FIN_DE_LINEA_CRLF)
    string(REPLACE "0d${marca}0a${marca}" "0a${marca}" texto "${texto}")
  endif()
  set(digitos 0 1 2 3 4 5 6 7 8 9 a b c d e f)
  foreach(alto IN LISTS digitos)
    foreach(bajo IN LISTS digitos)
      math(EXPR codigo "0x${alto}${bajo}")
      if(codigo EQUAL 10)
        set(forma "\n")
      elseif(codigo EQUAL 9)
        set(forma "\\t")
      elseif(codigo EQUAL 13)
        set(forma "\\r")
      elseif(codigo EQUAL 92)
        set(forma "\\\\")
      elseif(codigo GREATER_EQUAL 32 AND codigo LESS 127)
        string(ASCII ${codigo} forma)
      else()
        set(forma "\\x${alto}${bajo}")
      endif()
      string(REPLACE "${alto}${bajo}${marca}" "${forma}" texto "${texto}")
    endforeach()
  endforeach()
  set(${variable} "${texto}" PARENT_SCOPE)
endfunction()

# mostrar(WHAT EXPECTED_NAME ACTUAL_FILE EXPECTED_FILE...): says what differs, shows the diff of the
# escaped forms and where the whole was kept, on standard output.
function(mostrar que nombre_esperado obtenido_en)
  escapar(esperado_escapado ${ARGN})
  escapar(obtenido_escapado ${obtenido_en})
  file(WRITE ${obtenido_en}.esperado-escapado "${esperado_escapado}")
  file(WRITE ${obtenido_en}.escapado "${obtenido_escapado}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
    "${que} differs from ${nombre_esperado}; escaped (\\t \\r \\xHH \\\\):")
  execute_process(COMMAND diff -u --label expected --label got
                          ${obtenido_en}.esperado-escapado ${obtenido_en}.escapado)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "the whole ${que} was kept in ${obtenido_en}")
endfunction()
