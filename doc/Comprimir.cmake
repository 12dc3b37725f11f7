# Compresses a manual page or changelog as Debian wants it: gzip -9, with no name and no time stored.
# A script and not a shell redirection, so that the paths reach gzip as they are, whatever they hold.
#
#   cmake -DGZIP=gzip -DENTRADA=alumnos.1 -DSALIDA=alumnos.1.gz -P Comprimir.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${GZIP} -9n -c ${ENTRADA} OUTPUT_FILE ${SALIDA} COMMAND_ERROR_IS_FATAL ANY)
