#!/usr/bin/env bash
# The terminal tests on a busy machine: the native ones and those on Wine's console, a few times over,
# while busy loops of this script's own keep every processor but one at work. A verdict that changes
# with the load shows here. Needs the default and windows-x86 builds.
set -euo pipefail
cd "$(dirname "$0")/.."

vueltas=${ESTRES_VUELTAS:-3}
ocupados=()
# The busy loops are ended by their ids however the script ends.
terminar() {
  local id
  for id in "${ocupados[@]}"; do
    kill "$id" 2>/dev/null || true
  done
  for id in "${ocupados[@]}"; do
    wait "$id" 2>/dev/null || true
  done
}
trap terminar EXIT

for ((i = 1; i < $(nproc); ++i)); do
  sh -c 'while :; do :; done' &
  ocupados+=($!)
done

fallos=0
for ((vuelta = 1; vuelta <= vueltas; ++vuelta)); do
  ctest --test-dir build/default -R Terminal -j4 --output-on-failure || fallos=$((fallos + 1))
  ctest --test-dir build/windows-x86 -R 'consola-wine|wine\.' --output-on-failure || fallos=$((fallos + 1))
done
echo "summary: $((2 * vueltas - fallos)) of $((2 * vueltas)) runs passed with $((${#ocupados[@]})) processors busy"
((fallos == 0))
