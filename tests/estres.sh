#!/usr/bin/env bash
# The terminal tests on a busy machine: the native ones and those on Wine's console, each repeated
# until it fails, a few times at most, while stress-ng keeps every processor but one at work. A
# verdict that changes with the load shows here. Needs the default and windows-x86 builds.
set -euo pipefail
cd "$(dirname "$0")/.."

vueltas=${ESTRES_VUELTAS:-3}
ocupados=$(($(nproc) - 1))
if ((ocupados > 0)); then
  stress-ng --cpu "$ocupados" --timeout 0 --quiet &
  # Ended by its id however the script ends; it ends its workers itself.
  trap 'kill '"$!"' 2>/dev/null || true; wait '"$!"' 2>/dev/null || true' EXIT
fi

fallos=0
ctest --test-dir build/default -R Terminal -j4 --repeat until-fail:"$vueltas" --output-on-failure ||
  fallos=$((fallos + 1))
ctest --test-dir build/windows-x86 -R 'consola-wine|wine\.' --repeat until-fail:"$vueltas" --output-on-failure ||
  fallos=$((fallos + 1))
echo "summary: the terminal tests $vueltas times over, native and on Wine's console, with $ocupados processors busy: $((2 - fallos)) of 2 builds passed"
((fallos == 0))
