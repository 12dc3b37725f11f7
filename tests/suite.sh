#!/usr/bin/env bash
# The whole test suite, or the steps named: the native build, the 32-bit Windows build under Wine,
# the ARM builds under qemu-user, the sanitizer and memcheck runs, a bounded fuzzing run, the static
# checks, the packages as their users get them, and their reproducibility. First installs what is
# missing. The steps run side by side, each once the steps it comes after have ended; each prints one
# line, in the order below, and keeps its whole output in build/suite/. While they run, it shows
# which are running and for how long: on a terminal in a status line redrawn in place, elsewhere in a
# plain line every SUITE_INTERVALO seconds (20). Every step's temporary files go into one folder of
# the run's own, removed however the run ends. With --plan, prints the steps and the steps each comes
# after instead.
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

# What is running, shown while it runs. On a terminal, one line redrawn in place at every tick,
# cut to the terminal's width so that it never wraps, and erased before any other line is printed;
# elsewhere, as in CI, a plain line at every tick. Only this shell writes to the screen, and each
# line in one write, so no two lines mix.
en_terminal=0
[[ ! -t 1 ]] || en_terminal=1
if ((en_terminal)); then intervalo=${SUITE_INTERVALO:-1}; else intervalo=${SUITE_INTERVALO:-20}; fi
a_la_vista=0 # whether the status line is on the screen
borrar() {
  if ((a_la_vista)); then
    printf '\r\033[K'
    a_la_vista=0
  fi
}
mostrar_en_marcha() {
  local texto=running: separador=" " nombre tamano columnas
  for nombre in "$@"; do
    texto+="$separador$nombre $((SECONDS - inicio_de[$nombre])) s"
    separador=", "
  done
  if ((en_terminal)); then
    { tamano=$(stty size <&4 2>/dev/null); } 4>&1 || true
    columnas=${tamano#* }
    [[ $columnas =~ ^[1-9][0-9]*$ ]] || columnas=80
    # Room for the "^C" that the terminal echoes on an interruption: a line it wrapped could not be
    # erased.
    printf '\r\033[K%s' "${texto:0:columnas-3}"
    a_la_vista=1
  else
    printf '%s\n' "$texto"
  fi
}
# The tick: a sleep that the waits below wait for too.
reloj=
dar_cuerda() {
  sleep "$intervalo" &
  reloj=$!
}

# Every step's temporary files go here, lintian's and Wine's server folders among them, and so do
# the menu entries that Wine makes for a new prefix. Others may pass through it: steps run some of
# their parts as another user.
temporal=$(mktemp -d)
chmod 711 "$temporal"
export TMPDIR=$temporal XDG_CONFIG_HOME=$temporal/configuracion XDG_DATA_HOME=$temporal/datos

# The closing line, however the suite ends; stopping on an error outside the steps is a failure too.
# Steps still running are ended with all their processes (each runs in a process group of its own),
# then the temporary folder is removed.
declare -A inicio_de=()
en_marcha=()
instalacion=
cierre() {
  local estado=$? grupo
  # Not in a child that a signal reached before it became its command.
  ((BASHPID == $$)) || return 0
  # Job control off: the tick's end is no news.
  set +m
  for grupo in "${en_marcha[@]}"; do
    kill -- "-$grupo" 2>/dev/null || true
  done
  [[ -z $instalacion ]] || kill "$instalacion" 2>/dev/null || true
  [[ -z $reloj ]] || kill "$reloj" 2>/dev/null || true
  rm -rf "$temporal"
  borrar
  ((estado == 0)) || fallados=$((fallados + 1))
  echo "$pasados passed, $fallados failed"
  ((fallados == 0)) || exit 1
}
trap cierre EXIT
# Interrupted, it ends as a failure, through the same closing.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The install runs alone, first: its sudo may ask on the terminal, and every later step needs what it
# installs. Its notice of what it installs comes to this screen (file descriptor 3); it stays in the
# terminal's foreground, where sudo can ask, and on a terminal no status line is drawn over sudo's
# question. When it fails the closing line counts it, and the suite ends.
inicio_de[instalar]=$SECONDS
bash tests/instalar.sh --avisos 3>&1 </dev/null >"$registros/1-instalar.log" 2>&1 &
instalacion=$!
estado=
while [[ -z $estado ]]; do
  if ((en_terminal)); then
    wait "$instalacion" && estado=0 || estado=$?
  else
    dar_cuerda
    terminado=
    fin=0
    wait -n -p terminado "$instalacion" "$reloj" || fin=$?
    if [[ $terminado == "$reloj" ]]; then
      mostrar_en_marcha instalar
    else
      kill "$reloj" 2>/dev/null || true
      wait "$reloj" 2>/dev/null || true
      estado=$fin
    fi
    reloj=
  fi
done
instalacion=
linea instalar "$estado" $((SECONDS - inicio_de[instalar])) "$registros/1-instalar.log"
((fallados == 0)) || exit 0

# Half the processors as steps at once: a build step uses them all by itself, and the test steps
# mostly wait on terminals, Wine and valgrind.
simultaneos=${SUITE_SIMULTANEOS:-$((($(nproc) + 1) / 2))}
declare -A estado_de=() # of the steps that have ended: their exit status
declare -A grupo_de=()  # of the steps running: their process id, also their process group's
declare -A segundos_de=()
set -m
dar_cuerda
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
  # Waits for one step to end, or for the tick, which shows those running, in the list's order.
  terminado=
  estado=0
  wait -n -p terminado "${grupo_de[@]}" "$reloj" || estado=$?
  if [[ $terminado == "$reloj" ]]; then
    corriendo=()
    for nombre in "${nombres[@]}"; do
      [[ -z ${grupo_de[$nombre]+x} ]] || corriendo+=("$nombre")
    done
    mostrar_en_marcha "${corriendo[@]}"
    dar_cuerda
    continue
  fi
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
    borrar
    nombre=${nombres[siguiente]}
    linea "$nombre" "${estado_de[$nombre]}" "${segundos_de[$nombre]}" "$registros/$((siguiente + 2))-$nombre.log"
    siguiente=$((siguiente + 1))
  done
done
