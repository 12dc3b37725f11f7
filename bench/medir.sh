#!/usr/bin/env bash
# Measures alumnos against the floor program (bench/Suelo.cpp), side by side, in one run:
#  - the worked example: instructions (callgrind), heap allocations (memcheck), wall time (hyperfine);
#  - one word of 1 GiB on standard input: wall time against `wc -w` on the same file, and peak memory
#    against the worked example's.
# Needs valgrind, hyperfine and GNU time (/usr/bin/time). Not a test: it prints figures and verdicts.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset banco >/dev/null
cmake --build --preset banco >/dev/null
programa=build/banco/alumnos
suelo=build/banco/suelo
ejemplo=tests/e2e/ejemplo.in
gib=build/banco/palabra-1GiB.txt
export LC_ALL=C

if [ ! -s "$gib" ] || [ "$(stat -c %s "$gib")" -ne 1073741824 ]; then
  head -c 1073741824 /dev/zero | tr '\0' 'a' >"$gib"
fi

instrucciones() {  # instructions executed in user space, program and libraries included
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" <"$ejemplo" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
reservas() {  # heap allocations over the whole run
  valgrind --tool=memcheck "$1" <"$ejemplo" 2>&1 >/dev/null |
    sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' | tr -d ,
}
media() {  # mean wall time, in seconds, of hyperfine's JSON export
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$1" "$2"
}
pico() {  # peak resident memory in KiB
  /usr/bin/time -f %M "$1" <"$2" 2>&1 >/dev/null | tail -n 1
}
veredicto() {  # "ok" when value <= limit
  python3 -c 'import sys; print("ok" if float(sys.argv[1]) <= float(sys.argv[2]) else "OVER")' "$1" "$2"
}

ins_p=$(instrucciones "$programa")
ins_s=$(instrucciones "$suelo")
res_p=$(reservas "$programa")
res_s=$(reservas "$suelo")

json=build/banco/ejemplo.json
# hyperfine runs each command through the shell and subtracts the shell's own start-up time.
hyperfine --warmup 50 --runs 1000 --output null --export-json "$json" \
  "$suelo <$ejemplo" "$programa <$ejemplo" >/dev/null
t_s=$(media "$json" 0)
t_p=$(media "$json" 1)

json=build/banco/gib.json
hyperfine --warmup 1 --runs 5 --output null --export-json "$json" \
  "wc -w <$gib" "$programa <$gib" >/dev/null
t_wc=$(media "$json" 0)
t_gib=$(media "$json" 1)

pico_ejemplo=$(pico "$programa" "$ejemplo")
pico_gib=$(pico "$programa" "$gib")

lim_ins=$(python3 -c "print(int($ins_s * 1.05))")
lim_t=$(python3 -c "print($t_s * 1.10)")
lim_pico=$((pico_ejemplo + 1024))

echo "machine: $(uname -m), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)"
echo "compiler: $(c++ --version | head -n 1), Release (-O3)"
printf '%-34s %16s %16s %16s %s\n' "measure" "floor" "alumnos" "limit" "verdict"
printf '%-34s %16s %16s %16s %s\n' "worked example: instructions" "$ins_s" "$ins_p" "$lim_ins" "$(veredicto "$ins_p" "$lim_ins")"
printf '%-34s %16s %16s %16s %s\n' "worked example: heap allocations" "$res_s" "$res_p" "$((res_s + 1))" \
  "$(veredicto "$res_p" $((res_s + 1)))"
printf '%-34s %16.6f %16.6f %16.6f %s\n' "worked example: wall time (s)" "$t_s" "$t_p" "$lim_t" "$(veredicto "$t_p" "$lim_t")"
printf '%-34s %16.3f %16.3f %16.3f %s\n' "1 GiB word: wall time (s), wc -w" "$t_wc" "$t_gib" "$t_wc" "$(veredicto "$t_gib" "$t_wc")"
printf '%-34s %16s %16s %16s %s\n' "1 GiB word: peak memory (KiB)" "$pico_ejemplo" "$pico_gib" "$lim_pico" \
  "$(veredicto "$pico_gib" "$lim_pico")"
echo "(floor of the peak-memory row: alumnos on the worked example)"
