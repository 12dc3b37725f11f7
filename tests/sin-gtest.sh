#!/usr/bin/env bash
# The README's run command on a machine without GoogleTest: configuring says once that the tests are
# left out, the program is built, and it runs the worked example byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

carpeta=build/sin-gtest
rm -rf "$carpeta"
cmake --preset default -B "$carpeta" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$carpeta.configurar" 2>&1 ||
  { cat "$carpeta.configurar" >&2; exit 1; }
avisos=$(grep -c '^GoogleTest not found: the tests are left out, the program is built' "$carpeta.configurar" || true)
if [ "$avisos" != 1 ]; then
  echo "configuring without GoogleTest said that the tests are left out $avisos times, not once:" >&2
  cat "$carpeta.configurar" >&2
  exit 1
fi
cmake --build "$carpeta"
cmake -DPROGRAMA="$carpeta/alumnos" -DENTRADA=tests/e2e/ejemplo.in -DESPERADO=tests/e2e/ejemplo.out \
      -DPAUSA=tests/e2e/pausa.posix.out -DSALIDA="$carpeta/ejemplo.salida" -P tests/e2e/Comparar.cmake
echo "summary: without GoogleTest the program is built and runs the worked example byte for byte"
