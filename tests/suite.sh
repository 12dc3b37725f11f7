#!/usr/bin/env bash
# The whole test suite: the native build, the 32-bit Windows build under Wine, the sanitizer and
# memcheck runs, a bounded fuzzing run, the static checks, the packages as their users get them, and
# their reproducibility. First installs what is missing. Each step prints one line; its whole output
# is kept in build/suite/.
set -euo pipefail
cd "$(dirname "$0")/.."

registros=build/suite
rm -rf "$registros"
mkdir -p "$registros"
pasados=0
fallados=0
# Where a failed step's log starts telling why: a failed build command, test or CMake check.
marca_de_fallo='^FAILED: |^CMake Error|\*\*\*(Failed|Exception|Timeout|Not Run)| error: '

# What a passed step shows: the last line its log marks "summary: ", else CTest's summary line, else
# the packages CPack wrote.
resumen() {
  grep -E '^([0-9]+: )?summary: ' "$1" | tail -n 1 | sed -E 's/^([0-9]+: )?summary: //' | grep . ||
    grep -E '^[0-9]+% tests passed' "$1" | tail -n 1 ||
    sed -n 's|^CPack: - package: .*/\([^/]*\) generated\.$|\1|p' "$1" | paste -sd ' ' | sed 's/^./wrote &/' | grep . ||
    true
}

# What a failed step shows: 25 lines from the first mark of a failure, and the log's last lines.
fallo() {
  local desde
  desde=$(grep -n -m 1 -E "$marca_de_fallo" "$1" | cut -d: -f1 || true)
  awk -v desde="${desde:-0}" -v total="$(wc -l <"$1")" '
    (desde && NR >= desde && NR < desde + 25) || NR > total - (desde ? 8 : 25) {
      if (previa && NR > previa + 1) print "..."
      print substr($0, 1, 200)
      previa = NR
    }' "$1" | sed 's/^/      /'
}

# paso "description" command...: one step, run with no standard input and its output in its log.
paso() {
  local descripcion=$1 log inicio=$SECONDS
  shift
  log=$registros/$((pasados + fallados + 1))-${descripcion//[^A-Za-z0-9.-]/-}.log
  if "$@" </dev/null >"$log" 2>&1; then
    pasados=$((pasados + 1))
    printf 'ok    %-20s %4d s  %s\n' "$descripcion" $((SECONDS - inicio)) "$(resumen "$log")"
  else
    fallados=$((fallados + 1))
    printf 'FAIL  %-20s %4d s  whole log: %s\n' "$descripcion" $((SECONDS - inicio)) "$log"
    fallo "$log"
  fi
}

# The closing line, however the suite ends; stopping on an error outside the steps is a failure too.
cierre() {
  local estado=$?
  ((estado == 0)) || fallados=$((fallados + 1))
  echo "$pasados passed, $fallados failed"
  ((fallados == 0)) || exit 1
}
trap cierre EXIT

paso "instalar" bash tests/instalar.sh
# Every later step needs what it installs: the closing line counts its failure, and the suite ends.
((fallados == 0)) || exit 0
# Each workflow configures afresh: a build folder once configured where a compiler was missing keeps
# what that configure found, and would fail or build otherwise.
paso "instalar-casos" bash tests/instalar-casos.sh
paso "default" cmake --workflow --preset default --fresh
paso "sin-gtest" bash tests/sin-gtest.sh
paso "windows-x86" cmake --workflow --preset windows-x86 --fresh
# The terminal tests again, with every processor but one kept busy.
paso "estres" bash tests/estres.sh
paso "sanitizadores" cmake --workflow --preset sanitizadores --fresh
paso "memcheck" cmake --workflow --preset memcheck --fresh
paso "fuzz" cmake --workflow --preset fuzz --fresh
paso "analisis" bash tests/analisis.sh
paso "paquete-linux" cmake --workflow --preset paquete-linux --fresh
paso "paquete-windows-x86" cmake --workflow --preset paquete-windows-x86 --fresh
paso "paquetes" bash tests/paquetes.sh
paso "reproducible" bash tests/reproducible.sh
