#!/bin/sh
# Stands in for the program where the display of a difference is checked: what it writes differs
# from tests/e2e/distinto.out by bytes that a terminal hides or turns (a CR, a tab, a backslash,
# bytes outside ASCII, the last line end); it also writes to standard error and ends with status 3.
printf 'Alumno:\n\tLuis\\Ana\r\nNota:0\001\377\nPresione una tecla para continuar . . . '
printf 'un aviso\n' >&2
exit 3
