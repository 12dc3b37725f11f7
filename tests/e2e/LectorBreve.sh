#!/bin/sh
# Runs a command whose standard output is a pipe that its reader leaves after the first line: that
# line is passed on, the reader goes away, and only then does the command get this script's standard
# input, so that its next write meets a pipe with no reader. SIGPIPE is ignored, so that write fails
# with an error instead of ending the command; with --con-sigpipe it keeps its default action, which
# ends the command. The exit status is the command's (128 + the signal's number when one ended it).
#   sh LectorBreve.sh [--con-sigpipe] command [arguments...] <input
set -eu
if [ "${1-}" = "--con-sigpipe" ]; then
  shift
  trap - PIPE
else
  trap '' PIPE
fi
tubos=$(mktemp -d)
trap 'rm -rf "$tubos"' EXIT
mkfifo "$tubos/entrada" "$tubos/salida"

"$@" <"$tubos/entrada" >"$tubos/salida" &
orden=$!
# Opened in the order the command opens them, so that neither side waits on the other.
exec 3>"$tubos/entrada" 4<"$tubos/salida"
# The command waits on its input meanwhile, so this is all it has written. A shell reads a pipe byte
# by byte, so nothing after the line is taken.
linea=""
IFS= read -r linea <&4 || true
printf '%s\n' "$linea"
exec 4<&-
cat >&3 || true
exec 3>&-

estado=0
wait "$orden" || estado=$?
exit "$estado"
