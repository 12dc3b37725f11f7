#!/usr/bin/env bash
# Static checks: formatting, clang-tidy and cppcheck, all of which must be clean.
set -euo pipefail
cd "$(dirname "$0")/.."

fuentes=(src/*.cpp src/*.h plataforma/*.cpp plataforma/*.h tests/*.cpp tests/*.h fuzz/*.cpp)

clang-format --dry-run --Werror "${fuentes[@]}"
echo "clang-format: clean"

# clang-tidy reads the compile commands of the builds that compile each file. Of what it writes, the
# counts of warnings generated are left out: they count those in system headers, which it suppresses.
tidy() {
  clang-tidy --quiet "$@" 2>&1 | { grep -Ev '^[0-9]+ warnings? generated\.$' || true; }
}
cmake --preset default >/dev/null
cmake --preset fuzz >/dev/null
tidy -p build/default src/*.cpp plataforma/PausaPosix.cpp plataforma/Tecla.cpp tests/*.cpp
tidy -p build/fuzz fuzz/*.cpp
echo "clang-tidy: clean"

# The record's and the list's operations take plain (non-const) references and pointers by design,
# and gtest's parameter structs are read through GetParam(), which cppcheck does not follow.
cppcheck --enable=warning,style,performance,portability --std=c++17 --language=c++ --error-exitcode=1 \
  --inline-suppr --library=googletest --library=posix -q -I src -I plataforma -I tests \
  --suppress=missingIncludeSystem \
  --suppress=constParameter:src/Calumno.cpp --suppress=constParameter:src/CLista.cpp \
  --suppress=unusedStructMember:tests/PruebasLista.cpp --suppress=unusedStructMember:tests/PruebasTerminal.cpp \
  src plataforma tests fuzz
echo "cppcheck: clean"
echo "summary: clang-format, clang-tidy and cppcheck: clean"
