#!/usr/bin/env bash
# The whole test suite: the native build, the 32-bit Windows build under Wine, the sanitizer and
# memcheck runs, a bounded fuzzing run, the static checks, and the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset default
cmake --workflow --preset windows-x86
cmake --workflow --preset sanitizadores
cmake --workflow --preset memcheck
cmake --workflow --preset fuzz
bash tests/analisis.sh

cmake --workflow --preset paquete-linux
cmake --workflow --preset paquete-windows-x86

# Each package holds the program and the README where its users look for them.
contiene() {
  local paquete=$1 lista
  shift
  lista=$(cmake -E tar tf "$paquete")
  for entrada in "$@"; do
    grep -Eq "(^|/)${entrada}\$" <<<"$lista" || { echo "$paquete lacks $entrada" >&2; exit 1; }
  done
  echo "$paquete: ok"
}
contiene build/windows-x86/paquetes/alumnos-*-windows-x86.zip 'alumnos-[^/]*/alumnos\.exe' 'alumnos-[^/]*/README\.md'
contiene build/default/paquetes/alumnos-*.tar.gz 'bin/alumnos' 'share/doc/alumnos/README\.md'
dpkg-deb -c build/default/paquetes/alumnos_*.deb | grep -q '\./usr/bin/alumnos$' || { echo "the .deb lacks usr/bin/alumnos" >&2; exit 1; }
echo "build/default/paquetes/alumnos_*.deb: ok"

bash tests/reproducible.sh
