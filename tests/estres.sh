#!/usr/bin/env bash
# The terminal tests on a busy machine: the native ones and those on Wine's console, each repeated
# until it fails, a few times at most, while stress-ng keeps every processor but one at work. A
# verdict that changes with the load shows here. Needs the default and windows-x86 builds.
set -euo pipefail
cd "$(dirname "$0")/.."

vueltas=${ESTRES_VUELTAS:-3}
ocupados=$(($(nproc) - 1))
carga=
wine=(ctest --test-dir build/windows-x86 --output-on-failure)
# stress-ng ended by its id, and the Wine server by the build's own test that stops it, however the
# script ends; stress-ng ends its workers itself.
terminar() {
  if [ -n "$carga" ]; then
    kill "$carga" 2>/dev/null || true
    wait "$carga" 2>/dev/null || true
  fi
  "${wine[@]}" -R '^wine\.parar$' >/dev/null || true
}
trap terminar EXIT
if ((ocupados > 0)); then
  stress-ng --cpu "$ocupados" --timeout 0 --quiet &
  carga=$!
fi

fallos=0
ctest --test-dir build/default -R Terminal -j4 --repeat until-fail:"$vueltas" --output-on-failure ||
  fallos=$((fallos + 1))
# One Wine server for all the rounds: the build's tests that start and stop it run once, outside the
# repeat (-FA: CTest adds no fixture by itself).
"${wine[@]}" -R '^wine\.arrancar$' &&
  "${wine[@]}" -R '^consola-wine\.' -FA . --repeat until-fail:"$vueltas" ||
  fallos=$((fallos + 1))
# A load that ended early (a wrong option, a worker killed) left the rounds on an idle machine.
if ((ocupados > 0)) && ! kill -0 "$carga" 2>/dev/null; then
  echo "error: stress-ng ended before the rounds did: the processors were not kept busy" >&2
  exit 1
fi
ocupados_dicho="$ocupados processors"
((ocupados != 1)) || ocupados_dicho="1 processor"
echo "summary: the terminal tests $vueltas times over, native and on Wine's console, with $ocupados_dicho" \
  "busy until the last round ended: $((2 - fallos)) of 2 builds passed"
((fallos == 0))
