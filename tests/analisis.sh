#!/usr/bin/env bash
# Static checks: formatting, clang-tidy and cppcheck, all of which must be clean. clang-tidy and
# cppcheck take their files from the compile commands of build folders of their own, and each runs
# over its files on every processor at once.
set -euo pipefail
cd "$(dirname "$0")/.."

procesadores=$(nproc)
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "clang-format: clean"

# The native build's files (the program, its platform part for Linux, the benchmark's floor, the
# tests), the fuzzing target's, which only clang builds, and the Wine console test's driver, a
# project of its own that the cross build builds. Configured only: nothing is generated that they
# include.
nativa=build/analisis
fuzz=build/analisis-fuzz
consola=build/analisis-consola-wine
cmake --preset default -B "$nativa" --fresh -DALUMNOS_BANCO=ON >/dev/null
cmake --preset fuzz -B "$fuzz" --fresh >/dev/null
cmake -S tests/consola-wine -B "$consola" -G Ninja --fresh -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# Every C++ file git tracks is one that a run below selects, but these: the Windows platform part
# and the Windows test programs' own files, which no native build compiles (cppcheck reads them).
sin_clang_tidy=(plataforma/PausaWindows.cpp tests/MainWindows.cpp tests/PruebasHilosWindows.cpp tests/CaidaAlSalir.cpp)
seleccionados=()
# tidy FOLDER [OPTION...] FILTER: clang-tidy over the files of FOLDER's compile commands that FILTER
# selects, as run-clang-tidy matches them, which it notes. Of what clang-tidy writes, the counts of
# warnings generated are left out: they count those in system headers, which it suppresses; so are
# run-clang-tidy's lines of the commands it ran, and the colours it asks for whatever the output.
tidy() {
  local carpeta=$1 filtro=${*: -1} archivo
  shift
  while read -r archivo; do
    seleccionados+=("${archivo#"$PWD"/}")
  done < <(sed -n 's/^  "file": "\(.*\)",\{0,1\}$/\1/p' "$carpeta/compile_commands.json" | grep -E "$filtro")
  run-clang-tidy-14 -quiet -j "$procesadores" -p "$carpeta" "$@" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' |
    { grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^clang-tidy-14 |^Running clang-tidy|^Enabled checks:|^ +[a-z]' || true; }
  return "${PIPESTATUS[0]}"
}
# The analyser's path checks explore every path through each function: on the tests' large
# gtest-expanded bodies that costs minutes for paths the tests' runs under the sanitizers and
# memcheck already take. The tests get every other check; the program and the fuzzing target, all.
tidy "$nativa" '/(src|plataforma|plataforma/linux|bench)/[^/]*\.cpp$'
tidy "$fuzz" '/fuzz/[^/]*\.cpp$'
tidy "$nativa" '-checks=-clang-analyzer-*' '/tests/[^/]*\.cpp$'
tidy "$consola" '-checks=-clang-analyzer-*' '/tests/.*\.cpp$'
sin_seleccionar=$(comm -23 <(git ls-files '*.cpp' | sort) \
                   <(printf '%s\n' "${seleccionados[@]}" "${sin_clang_tidy[@]}" | sort -u) | paste -sd ' ')
if [ -n "$sin_seleccionar" ]; then
  echo "error: no clang-tidy run selects these C++ files: $sin_seleccionar" >&2
  exit 1
fi
echo "clang-tidy: clean"

# The record's and the list's operations take plain (non-const) references and pointers by design,
# and gtest's parameter structs (the tests' case tables) are read through GetParam(), which cppcheck
# does not follow. The Windows platform part is in no native build's compile commands, so cppcheck
# reads it too as a folder.
cppcheck --enable=warning,style,performance,portability --std=c++17 --language=c++ --error-exitcode=1 \
  --inline-suppr --library=googletest --library=posix -q -j "$procesadores" -I src -I plataforma -I plataforma/linux -I tests \
  --suppress=missingIncludeSystem \
  '--suppress=constParameter:*src/Calumno.cpp' '--suppress=constParameter:*src/CLista.cpp' \
  '--suppress=unusedStructMember:*tests/*.cpp' \
  src plataforma tests fuzz
echo "cppcheck: clean"
echo "summary: clang-format, clang-tidy and cppcheck: clean"
