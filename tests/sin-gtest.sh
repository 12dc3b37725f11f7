#!/usr/bin/env bash
# The README's run command on a machine without a C++ compiler, where configuring names the package
# to install, and the same folder configured again once the compiler is there finds it; then,
# without GoogleTest in the same folder: configuring says once that the tests are left out, the
# program is built, and it runs the worked example byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

carpeta=build/sin-gtest
rm -rf "$carpeta"
# The run command as the README's Run section has it (the line after its install line): its
# configure, into this folder.
orden=$(awk '/^## Run$/ {seccion = 1} seccion && /^```sh$/ {dentro = 1; next} dentro && /^```$/ {exit}
             dentro && /^cmake /' README.md)
configurar=${orden%% && *}
if [[ $configurar != "cmake --preset default"* || $orden != *" && build/default/alumnos" ]]; then
  echo "the README's run command is not a configure of the default preset, ..., build/default/alumnos: $orden" >&2
  exit 1
fi
# A first try made where cmake, ninja and gcc are installed but no C++ compiler: the configure
# stops with the one sentence that names the package, and leaves the folder as it is.
sin_compilador=$carpeta.sin-compilador
rm -rf "$sin_compilador"
mkdir -p "$sin_compilador"
ln -s "$(command -v cmake)" "$(command -v ninja)" "$(command -v gcc)" "$sin_compilador"
if (PATH=$PWD/$sin_compilador && eval "$configurar -B \"\$carpeta\"") >"$carpeta.sin-compilador.log" \
     2>"$carpeta.sin-compilador.err"; then
  echo "configuring with no C++ compiler to be found did not fail" >&2
  exit 1
fi
# The message whole, but for the line of CMakeLists.txt it comes from.
printf '%s\n' 'CMake Error at CMakeLists.txt:N (message):' \
  '  No C++ compiler found: install g++ (on Debian: sudo apt-get install g++),' \
  '  or set CMAKE_CXX_COMPILER to another, and configure again.' '' '' \
  >"$carpeta.sin-compilador.esperado"
sed -E '1s/^(CMake Error at CMakeLists\.txt:)[0-9]+ /\1N /' "$carpeta.sin-compilador.err" >"$carpeta.sin-compilador.dicho"
if ! cmp -s "$carpeta.sin-compilador.esperado" "$carpeta.sin-compilador.dicho"; then
  echo "configuring with no C++ compiler to be found did not say only which package to install:" >&2
  diff -u "$carpeta.sin-compilador.esperado" "$carpeta.sin-compilador.dicho" >&2 || true
  exit 1
fi
echo "ok: with no C++ compiler, configuring names the package to install"
# The compiler found, the same folder configured again without --fresh looks for it again.
if ! eval "${configurar// --fresh/} -B \"\$carpeta\"" >"$carpeta.otra-vez.log" 2>&1; then
  echo "once a C++ compiler is found, configuring the folder of the failed try again without --fresh failed:" >&2
  cat "$carpeta.otra-vez.log" >&2
  exit 1
fi
echo "ok: once a C++ compiler is found, configuring the same folder again finds it"
eval "$configurar -B \"\$carpeta\" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON" >"$carpeta.configurar" 2>&1 ||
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
