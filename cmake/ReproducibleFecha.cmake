# Run by CPack before it packs, for every generator: SOURCE_DATE_EPOCH, the time that CPack and the
# rewrite after it give every package member, is the commit time of the source being built, so two
# builds of one commit agree whenever and wherever they run. A SOURCE_DATE_EPOCH already set is
# kept; a source that is not a git checkout of its own gets a fixed time.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  # This script sits in the source's cmake/ folder.
  get_filename_component(fuentes "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
  file(REAL_PATH "${fuentes}" fuentes)
  set(fecha 315532800) # 1980-01-01 00:00:00 UTC, the earliest time a zip can hold
  set(origen "no commit to take it from, fixed")
  find_program(ALUMNOS_GIT git)
  if(ALUMNOS_GIT)
    # Git reads a checkout owned by another user only when told it is safe; it is only read here.
    set(git ${ALUMNOS_GIT} -c safe.directory=${fuentes} -C ${fuentes})
    execute_process(COMMAND ${git} rev-parse --show-toplevel
                    RESULT_VARIABLE resultado OUTPUT_VARIABLE arbol ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    # A source unpacked inside some other repository is not that repository's commit.
    if(resultado EQUAL 0 AND NOT arbol STREQUAL "")
      file(REAL_PATH "${arbol}" arbol)
    endif()
    if(resultado EQUAL 0 AND arbol STREQUAL fuentes)
      execute_process(COMMAND ${git} log -1 --format=%ct
                      RESULT_VARIABLE resultado OUTPUT_VARIABLE commit ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(resultado EQUAL 0 AND commit MATCHES "^[0-9]+$")
        set(fecha ${commit})
        set(origen "the commit's")
      endif()
    endif()
  endif()
  message(STATUS "Package time stamp: ${fecha} (${origen})")
  set(ENV{SOURCE_DATE_EPOCH} ${fecha})
endif()
