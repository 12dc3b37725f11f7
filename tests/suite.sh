#!/usr/bin/env bash
# The whole test suite: the native build, the 32-bit Windows build under Wine, the sanitizer and
# memcheck runs, a bounded fuzzing run, the static checks, and the packages. First installs what is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tests/instalar.sh

cmake --workflow --preset default
cmake --workflow --preset windows-x86
cmake --workflow --preset sanitizadores
cmake --workflow --preset memcheck
cmake --workflow --preset fuzz
bash tests/analisis.sh

cmake --workflow --preset paquete-linux
cmake --workflow --preset paquete-windows-x86

bash tests/paquetes.sh
bash tests/reproducible.sh
