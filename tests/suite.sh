#!/usr/bin/env bash
# The whole test suite, or the steps named: the native build, the 32-bit Windows build under Wine,
# the ARM builds under qemu-user, the sanitizer and memcheck runs, a bounded fuzzing run, the static
# checks, the packages as their users get them, and their reproducibility. First installs what is
# missing. The steps run side by side, each once the steps it comes after have ended; each prints one
# line, in the order below, and keeps its whole output in build/suite/. With --plan, prints the
# steps and the steps each comes after instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# The steps after the install: name, the steps it must come after (those that write a build folder
# it reads or writes too), and its command. Each workflow configures afresh: a build folder once configured
# where a compiler was missing keeps what that configure found, and would fail or build otherwise.
# Named on the command line, only those steps run (the install always does), each still after those
# of them it comes after.
# With --plan first, it prints each of those steps and the steps it comes after, and runs none.
plan=0
if [[ ${1-} == --plan ]]; then
  plan=1
  shift
fi
declare -A pedidos=()
for nombre in "$@"; do pedidos[$nombre]=1; done
nombres=()
despues=()
ordenes=()
paso() {
  ((${#pedidos[@]} == 0)) || [[ -n ${pedidos[$1]+x} ]] || return 0
  nombres+=("$1")
  despues+=("$2")
  ordenes+=("$3")
}
paso instalar-casos "" "bash tests/instalar-casos.sh"
paso default "" "cmake --workflow --preset default --fresh"
paso sin-gtest "" "bash tests/sin-gtest.sh"
paso windows-x86 "" "cmake --workflow --preset windows-x86 --fresh"
paso arm64 "" "cmake --workflow --preset arm64 --fresh"
paso armhf "" "cmake --workflow --preset armhf --fresh"
# Early in the list, so that it starts among the first: the load test comes after it.
paso reproducible "" "bash tests/reproducible.sh"
# The terminal tests again, with every processor but one kept busy, in the native and the Windows
# build. Its load is for its own rounds: it starts once the other steps that run the terminal tests
# have ended.
paso estres "default windows-x86 arm64 armhf sanitizadores reproducible" "bash tests/estres.sh"
paso sanitizadores "" "cmake --workflow --preset sanitizadores --fresh"
paso memcheck "" "cmake --workflow --preset memcheck --fresh"
paso fuzz "" "cmake --workflow --preset fuzz --fresh"
paso analisis "" "bash tests/analisis.sh"
# The package presets configure their build folders afresh: after the tests there.
paso paquete-linux "estres" "cmake --workflow --preset paquete-linux --fresh"
paso paquete-linux-arm64 "arm64" "cmake --workflow --preset paquete-linux-arm64 --fresh"
paso paquete-linux-armhf "armhf" "cmake --workflow --preset paquete-linux-armhf --fresh"
paso paquete-windows-x86 "estres" "cmake --workflow --preset paquete-windows-x86 --fresh"
paso paquetes "paquete-linux paquete-linux-arm64 paquete-linux-armhf paquete-windows-x86" "bash tests/paquetes.sh"

if ((plan)); then
  for ((i = 0; i < ${#nombres[@]}; ++i)); do
    echo "${nombres[i]}${despues[i]:+ after ${despues[i]}}"
  done
  exit 0
fi

registros=build/suite
rm -rf "$registros"
mkdir -p "$registros"
pasados=0
fallados=0
# Where a failed step's log starts telling why: a failed build command, test, CMake check or package.
marca_de_fallo='^FAILED: |^CMake Error|^CPack Error|\*\*\*(Failed|Exception|Timeout|Not Run)| error: '

# What a passed step shows: the last line its log marks "summary: ", else CTest's summary line, else
# the packages CPack wrote.
resumen() {
  grep -E '^([0-9]+: )?summary: ' "$1" | tail -n 1 | sed -E 's/^([0-9]+: )?summary: //' | grep . ||
    grep -E '^[0-9]+% tests passed' "$1" | tail -n 1 ||
    sed -n 's|^CPack: - package: .*/\([^/]*\) generated\.$|\1|p' "$1" | paste -sd ' ' | sed 's/^./wrote &/' | grep . ||
    true
}

# What a failed step shows: 25 lines from the first mark of a failure, and the log's last lines,
# each whole.
fallo() {
  local desde
  desde=$(grep -n -m 1 -E "$marca_de_fallo" "$1" | cut -d: -f1 || true)
  awk -v desde="${desde:-0}" -v total="$(wc -l <"$1")" '
    (desde && NR >= desde && NR < desde + 25) || NR > total - (desde ? 8 : 25) {
      if (previa && NR > previa + 1) print "..."
      print
      previa = NR
    }' "$1" | sed 's/^/      /'
}

# The line of a step that has ended, from its status and seconds.
linea() {
  local paso=$1 estado=$2 segundos=$3 log=$4
  if ((estado == 0)); then
    pasados=$((pasados + 1))
    printf 'ok    %-20s %4d s  %s\n' "$paso" "$segundos" "$(resumen "$log")"
  else
    fallados=$((fallados + 1))
    printf 'FAIL  %-20s %4d s  whole log: %s\n' "$paso" "$segundos" "$log"
    fallo "$log"
  fi
}

# The closing line, however the suite ends; stopping on an error outside the steps is a failure too.
# Steps still running are ended with all their processes (each runs in a process group of its own).
en_marcha=()
cierre() {
  local estado=$? grupo
  for grupo in "${en_marcha[@]}"; do
    kill -- "-$grupo" 2>/dev/null || true
  done
  ((estado == 0)) || fallados=$((fallados + 1))
  echo "$pasados passed, $fallados failed"
  ((fallados == 0)) || exit 1
}
trap cierre EXIT

# The install runs alone, first: its sudo may ask on the terminal, and every later step needs what it
# installs. Its notice of what it installs comes to this screen (file descriptor 3). When it fails
# the closing line counts it, and the suite ends.
inicio=$SECONDS
estado=0
bash tests/instalar.sh --avisos 3>&1 </dev/null >"$registros/1-instalar.log" 2>&1 || estado=$?
linea instalar "$estado" $((SECONDS - inicio)) "$registros/1-instalar.log"
((fallados == 0)) || exit 0

# Half the processors as steps at once: a build step uses them all by itself, and the test steps
# mostly wait on terminals, Wine and valgrind.
simultaneos=${SUITE_SIMULTANEOS:-$((($(nproc) + 1) / 2))}
declare -A estado_de=() # of the steps that have ended: their exit status
declare -A grupo_de=()  # of the steps running: their process id, also their process group's
declare -A inicio_de=() segundos_de=()
set -m
total=${#nombres[@]}
siguiente=0 # the next step, in the order above, whose line is still to be printed
while ((siguiente < total)); do
  # Starts, in order, each step not started whose steps before it have ended, while slots are free.
  for ((i = 0; i < total && ${#grupo_de[@]} < simultaneos; ++i)); do
    nombre=${nombres[i]}
    [[ -z ${estado_de[$nombre]+x} && -z ${grupo_de[$nombre]+x} ]] || continue
    listo=1
    for antes in ${despues[i]}; do
      [[ -n ${estado_de[$antes]+x} || " ${nombres[*]} " != *" $antes "* ]] || listo=0
    done
    ((listo)) || continue
    bash -c "${ordenes[i]}" </dev/null >"$registros/$((i + 2))-$nombre.log" 2>&1 &
    grupo_de[$nombre]=$!
    inicio_de[$nombre]=$SECONDS
  done
  en_marcha=("${grupo_de[@]}")
  # Waits for one step to end.
  terminado=
  estado=0
  wait -n -p terminado "${grupo_de[@]}" || estado=$?
  for nombre in "${!grupo_de[@]}"; do
    if [[ ${grupo_de[$nombre]} == "$terminado" ]]; then
      estado_de[$nombre]=$estado
      segundos_de[$nombre]=$((SECONDS - inicio_de[$nombre]))
      unset "grupo_de[$nombre]"
    fi
  done
  en_marcha=("${grupo_de[@]}")
  # Prints the lines of the steps that have ended, up to the first still running.
  while ((siguiente < total)) && [[ -n ${estado_de[${nombres[siguiente]}]+x} ]]; do
    nombre=${nombres[siguiente]}
    linea "$nombre" "${estado_de[$nombre]}" "${segundos_de[$nombre]}" "$registros/$((siguiente + 2))-$nombre.log"
    siguiente=$((siguiente + 1))
  done
done
