#!/usr/bin/env bash
# For maintainers, not a suite step (it needs root, the network and minutes): makes a bare Debian 12
# (debootstrap --variant=minbase bookworm) with a user who may use sudo, copies the project in as it
# is (HEAD and the changes not committed), and there, as that user entered with `su -` (so in the
# POSIX locale), runs the README's Run lines, the program on the worked example, and then its Test
# command. Then it reports what the suite's install installed, the disk used, the times and the
# suite's whole output. It exits with the suite's status, and leaves nothing behind however it ends.
#
#   bash tests/maquina-limpia.sh [--procesadores N] [--espejo URL] [--registros FOLDER] [--terminal]
#
# --procesadores N: everything runs pinned to the first N processors (taskset), as on a smaller
# machine. --espejo: the Debian mirror; by default the one this machine's apt takes bookworm from.
# --registros: the suite's logs (build/suite/) are copied there before the machine is removed.
# --terminal: the suite runs on a terminal of the machine's own devpts (script(1) makes it), as a
# person at a terminal runs it, where its terminals share their names with this machine's.
set -euo pipefail
# Its sorts and joins of package lists compare bytes, whatever the caller's language.
export LC_ALL=C
# A folder to keep the logs in is named from where the script is called.
llamado_desde=$PWD
cd "$(dirname "$0")/.."
raiz=$PWD

uso() {
  echo "usage: bash tests/maquina-limpia.sh [--procesadores N] [--espejo URL] [--registros FOLDER] [--terminal]" >&2
  exit 2
}
procesadores=
espejo=
registros=
terminal=0
while (($#)); do
  case $1 in
    --procesadores) [[ ${2-} =~ ^[1-9][0-9]*$ ]] || uso; procesadores=$2; shift 2 ;;
    --espejo) [ -n "${2-}" ] || uso; espejo=$2; shift 2 ;;
    --registros) [ -n "${2-}" ] || uso; registros=$(cd "$llamado_desde" && realpath -m -- "$2"); shift 2 ;;
    --terminal) terminal=1; shift ;;
    *) uso ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "tests/maquina-limpia.sh needs root (debootstrap, mount, chroot): run it as root or with sudo" >&2
  exit 1
fi
for programa in debootstrap chroot taskset git tar du; do
  command -v "$programa" >/dev/null || { echo "tests/maquina-limpia.sh needs $programa" >&2; exit 1; }
done
if [ -z "$espejo" ]; then
  espejo=$(apt-cache policy | awk '$3 == "bookworm/main" { print $2; exit }')
  [ -n "$espejo" ] || { echo "no bookworm source in this machine's apt: name a mirror with --espejo" >&2; exit 1; }
fi
fijar=()
if [ -n "$procesadores" ]; then
  (($(nproc --all) >= procesadores)) || { echo "this machine has fewer than $procesadores processors" >&2; exit 1; }
  fijar=(taskset -c "0-$((procesadores - 1))")
fi

# Its path as the system writes it back (in /proc's mount and root links): no link and no blank in it.
maquina=$(realpath "$(mktemp -d)")
if [[ $maquina =~ [[:space:]] ]]; then
  rmdir "$maquina"
  echo "tests/maquina-limpia.sh: the temporary folder's path has a blank ($maquina): set TMPDIR to one without" >&2
  exit 1
fi
raiz_maquina=$maquina/raiz
informe=$maquina/informe
# However it ends: the processes still running in the machine (a wineserver outlives its last client
# for a while) ended by their ids, what is mounted in it unmounted innermost first, the folder removed.
limpiar() {
  local estado=$? proceso punto vuelta
  # Nothing stops the cleanup halfway: a second Ctrl+C would leave the machine mounted.
  trap '' INT TERM HUP
  trap - EXIT
  for vuelta in TERM KILL; do
    for proceso in /proc/[0-9]*; do
      if [ "$(readlink "$proceso/root" 2>/dev/null)" = "$raiz_maquina" ]; then
        kill -s "$vuelta" "${proceso#/proc/}" 2>/dev/null || true
      fi
    done
    [ "$vuelta" = KILL ] || sleep 2
  done
  while read -r punto; do
    umount "$punto" 2>/dev/null || umount -l "$punto" || true
  done < <(awk -v raiz="$raiz_maquina" '$5 == raiz || index($5, raiz "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)
  rm -rf --one-file-system "$maquina"
  exit "$estado"
}
trap limpiar EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# In the background and waited for, so that a signal to this script alone is taken at once, not
# when the suite ends; its standard input is this script's.
en_maquina() {
  "${fijar[@]}" chroot "$raiz_maquina" "$@" <&0 &
  wait "$!"
}
# The packages installed, with their installed size in KiB.
paquetes() { en_maquina dpkg-query -W -f '${db:Status-Abbrev}\t${binary:Package}\t${Installed-Size}\n' | awk -F '\t' '$1 ~ /^ii/ { print $2 "\t" $3 }' | sort; }
megas() { awk -v k="$1" 'BEGIN { printf "%.0f MB", k * 1024 / 1e6 }'; }
gigas() { awk -v k="$1" 'BEGIN { printf "%.2f GB", k * 1024 / 1e9 }'; }
disco() { du -sxk "$1" | awk '{ print $1 }'; }

echo "making the bare machine from $espejo in $maquina (a few minutes)"
inicio=$SECONDS
debootstrap --variant=minbase bookworm "$raiz_maquina" "$espejo" >"$maquina/debootstrap.log" 2>&1 ||
  { tail -n 20 "$maquina/debootstrap.log" >&2; exit 1; }
# What a Debian 12 install's sources are: the release, its updates and its security fixes, from where
# this machine's apt takes them.
{
  echo "deb $espejo bookworm main"
  apt-cache policy | awk '$3 == "bookworm-updates/main" || $3 == "bookworm-security/main" { split($3, s, "/"); print "deb " $2 " " s[1] " main" }' | sort -u
} >"$raiz_maquina/etc/apt/sources.list"
cp /etc/resolv.conf "$raiz_maquina/etc/resolv.conf"
# The host's name (the machine shares it) resolves, as on an installed system: sudo looks it up.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' "$(uname -n)" >"$raiz_maquina/etc/hosts"
# The kernel's file systems, pseudo-terminals of the machine's own (the terminal tests open them),
# and shared memory (Wine's).
mount -t proc proc "$raiz_maquina/proc"
mount -t sysfs sysfs "$raiz_maquina/sys"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$raiz_maquina/dev/pts"
ln -sf pts/ptmx "$raiz_maquina/dev/ptmx"
mkdir -p "$raiz_maquina/dev/shm"
mount -t tmpfs -o mode=1777 shm "$raiz_maquina/dev/shm"
# The user, who may use sudo without a password.
en_maquina env DEBIAN_FRONTEND=noninteractive apt-get update -qq
en_maquina env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo >"$maquina/sudo.log" 2>&1 ||
  { cat "$maquina/sudo.log" >&2; exit 1; }
en_maquina useradd --create-home --shell /bin/bash --groups sudo usuario
echo 'usuario ALL=(ALL:ALL) NOPASSWD: ALL' >"$raiz_maquina/etc/sudoers.d/usuario"
chmod 440 "$raiz_maquina/etc/sudoers.d/usuario"
segundos_maquina=$((SECONDS - inicio))

# The project as it is here, as a clone with the changes not committed on top: the files of HEAD and
# those that git would list, committed or not, in the index as well.
copia=$raiz_maquina/home/usuario/alumnos
source tests/copiar.sh
copiar "$raiz" "$copia"
git -C "$copia" read-tree HEAD
git -C "$copia" add -A
en_maquina chown -R usuario:usuario /home/usuario/alumnos

# como_usuario COMMAND: COMMAND run by the user's login shell, as `su -` starts it.
como_usuario() { en_maquina su - usuario -c "$1"; }

paquetes >"$maquina/antes-de-leeme"
inicio=$SECONDS
estado_leeme=0
como_usuario 'sudo apt-get install -y cmake ninja-build g++' >"$maquina/leeme.log" 2>&1 || estado_leeme=$?
segundos_leeme=$((SECONDS - inicio))
paquetes >"$maquina/antes-de-la-suite"
estado_programa=0
como_usuario 'cd alumnos && cmake --preset default --fresh && cmake --build --preset default && build/default/alumnos' \
  <"$raiz/tests/e2e/ejemplo.in" >"$maquina/programa.log" 2>&1 || estado_programa=$?

inicio=$SECONDS
estado_suite=0
if ((terminal)); then
  # script's own lines (its start and end) are left out of the log; its status is the suite's.
  como_usuario 'cd alumnos && script -qefc "bash tests/suite.sh" /dev/null' </dev/null >"$maquina/suite.log" 2>&1 ||
    estado_suite=$?
else
  como_usuario 'cd alumnos && bash tests/suite.sh' </dev/null >"$maquina/suite.log" 2>&1 || estado_suite=$?
fi
segundos_suite=$((SECONDS - inicio))
paquetes >"$maquina/tras-la-suite"
if [ -n "$registros" ]; then
  mkdir -p "$registros"
  cp -r "$copia/build/suite/." "$registros/" 2>/dev/null || true
fi

# The report.
join -t $'\t' -v 2 "$maquina/antes-de-la-suite" "$maquina/tras-la-suite" >"$maquina/instalados"
instalados=$(wc -l <"$maquina/instalados")
i386=$(grep -c ':i386	' "$maquina/instalados" || true)
tamano=$(awk -F '\t' '{ s += $2 } END { print s + 0 }' "$maquina/instalados")
{
  echo "== the bare machine"
  echo "Debian 12, debootstrap --variant=minbase bookworm, sudo and a user who may use it: $(wc -l <"$maquina/antes-de-leeme") packages, made in $segundos_maquina s"
  echo "processors: $("${fijar[@]}" nproc)${procesadores:+ (pinned with taskset)}; the user's locale: $(como_usuario 'echo "LANG=${LANG-unset}"; locale 2>/dev/null | grep ^LC_CTYPE')" | paste -sd ' '
  echo
  echo "== the README's Run lines, as the user"
  echo "sudo apt-get install -y cmake ninja-build g++: status $estado_leeme, $(join -t $'\t' -v 2 "$maquina/antes-de-leeme" "$maquina/antes-de-la-suite" | wc -l) packages, $segundos_leeme s"
  echo "cmake --preset default --fresh && cmake --build --preset default && build/default/alumnos < tests/e2e/ejemplo.in: status $estado_programa"
  if tail -c "$(($(wc -c <tests/e2e/ejemplo.out) + $(wc -c <tests/e2e/pausa.posix.out)))" "$maquina/programa.log" |
       cmp -s - <(cat tests/e2e/ejemplo.out tests/e2e/pausa.posix.out); then
    echo "the program's output: the worked example (tests/e2e/ejemplo.out) and the pause's prompt, byte for byte"
  else
    echo "the program's output is not the worked example; the log's end:"
    tail -n 30 "$maquina/programa.log"
  fi
  echo
  echo "== the suite's install"
  echo "packages installed: $instalados ($i386 of them i386), $(gigas "$tamano") installed ($tamano KiB)"
  echo "the ten heaviest:"
  sort -t $'\t' -k2,2nr "$maquina/instalados" | head -n 10 |
    while IFS=$'\t' read -r nombre kib; do printf '  %8s  %s\n' "$(megas "$kib")" "$nombre"; done
  echo "its time: $(sed -n -E 's/^(ok|FAIL) +instalar +([0-9]+ s).*/\2/p' "$maquina/suite.log")"
  echo
  echo "== disk used"
  echo "the whole machine: $(gigas "$(disco "$raiz_maquina")"); apt's cache (/var/cache/apt): $(megas "$(disco "$raiz_maquina/var/cache/apt")"); build/: $(megas "$(disco "$copia/build")")"
  echo
  echo "== bash tests/suite.sh, as the user$( ((terminal)) && echo ", on a terminal"): status $estado_suite, $segundos_suite s"
  cat "$maquina/suite.log"
} >"$informe"
cat "$informe"
exit "$estado_suite"
