#!/usr/bin/env bash
# For maintainers, not a suite step (it needs root, the network and minutes): the Linux packages
# tried as their users meet them, in bare Debian 11 and 12 systems for amd64, arm64 and armhf
# (debootstrap --variant=minbase; the ARM ones --foreign, finished under qemu-user-static). In each:
# `apt install ./<the .deb>` (or apt's refusal, word for word), the worked example from the .deb's
# program and from the .tar.gz's, the pause of each on a pseudo-terminal (one key, no echo, no
# processor time while it waits, Ctrl+C restores the terminal), then `apt-get purge`. Prints one
# table row per system and exits non-zero when a .tar.gz fails anywhere or a .deb fails on Debian 12.
# Leaves nothing behind however it ends.
#
#   bash tests/sistemas.sh [--espejo URL] [--seguridad URL]
#
# It takes the packages the three Linux package workflows wrote under build/. --espejo and
# --seguridad: the Debian mirror and its security mirror; by default those this machine's apt
# takes bookworm and bookworm-security from.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
raiz=$PWD

uso() {
  echo "usage: bash tests/sistemas.sh [--espejo URL] [--seguridad URL]" >&2
  exit 2
}
espejo=
seguridad=
while (($#)); do
  case $1 in
    --espejo) [ -n "${2-}" ] || uso; espejo=$2; shift 2 ;;
    --seguridad) [ -n "${2-}" ] || uso; seguridad=$2; shift 2 ;;
    *) uso ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "tests/sistemas.sh needs root (debootstrap, mount, chroot): run it as root or with sudo" >&2
  exit 1
fi
for programa in debootstrap chroot python3 qemu-aarch64-static qemu-arm-static; do
  command -v "$programa" >/dev/null ||
    { echo "tests/sistemas.sh needs $programa (Debian: debootstrap, python3, qemu-user-static)" >&2; exit 1; }
done
[ -n "$espejo" ] || espejo=$(apt-cache policy | awk '$3 == "bookworm/main" { print $2; exit }')
[ -n "$seguridad" ] || seguridad=$(apt-cache policy | awk '$3 == "bookworm-security/main" { print $2; exit }')
[ -n "$espejo" ] && [ -n "$seguridad" ] ||
  { echo "no bookworm or bookworm-security source in this machine's apt: name them with --espejo and --seguridad" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
declare -A carpeta_de=([amd64]=default [arm64]=arm64 [armhf]=armhf)
# The oldest processor each package is for, as the builds' tests take it (qemu's QEMU_CPU).
declare -A procesador_de=([amd64]= [arm64]=cortex-a53 [armhf]=cortex-a7)
declare -A qemu_de=([arm64]=aarch64 [armhf]=arm)
for arq in amd64 arm64 armhf; do
  for paquete in "build/${carpeta_de[$arq]}/paquetes/alumnos_${version}_$arq.deb" \
                 "build/${carpeta_de[$arq]}/paquetes/alumnos-${version}-Linux-$arq.tar.gz"; do
    [ -f "$paquete" ] || { echo "no $paquete: run cmake --workflow --preset paquete-linux... first" >&2; exit 1; }
  done
done

trabajo=$(realpath "$(mktemp -d)")
# The ARM systems' programs run under qemu through the kernel's binfmt_misc; the handlers this script
# registers it removes again, and it mounts binfmt_misc only where it is not.
registrados=()
binfmt_montado=0
# The processes this script started, children first seen first: its systems built side by side, and
# what each runs (debootstrap's first stage runs outside the systems' roots).
descendientes() {
  local hijo
  for hijo in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$hijo"
    descendientes "$hijo"
  done
}
limpiar() {
  local estado=$? punto manejador proceso vuelta suyos
  trap '' INT TERM HUP
  trap - EXIT
  for vuelta in TERM KILL; do
    suyos=$(descendientes $$)
    for proceso in $suyos; do
      kill -s "$vuelta" "$proceso" 2>/dev/null || true
    done
    for proceso in /proc/[0-9]*; do
      [[ $(readlink "$proceso/root" 2>/dev/null) == "$trabajo"/* ]] && kill -s "$vuelta" "${proceso#/proc/}" 2>/dev/null || true
    done
    [ "$vuelta" = KILL ] || sleep 1
  done
  wait 2>/dev/null || true
  while read -r punto; do
    umount "$punto" 2>/dev/null || umount -l "$punto" || true
  done < <(awk -v raiz="$trabajo" 'index($5, raiz "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)
  for manejador in "${registrados[@]}"; do echo -1 >"/proc/sys/fs/binfmt_misc/$manejador" || true; done
  ((binfmt_montado == 0)) || umount /proc/sys/fs/binfmt_misc || true
  rm -rf --one-file-system "$trabajo" || true
  exit "$estado"
}
trap limpiar EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ ! -e /proc/sys/fs/binfmt_misc/status ]; then
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  binfmt_montado=1
fi
for qemu in aarch64 arm; do
  if [ ! -e "/proc/sys/fs/binfmt_misc/qemu-$qemu" ]; then
    # Debian's own entry: F opens the emulator now, so that it need not be inside the systems.
    cat "/usr/lib/binfmt.d/qemu-$qemu.conf" >/proc/sys/fs/binfmt_misc/register
    registrados+=("qemu-$qemu")
  fi
done

# The pause on a pseudo-terminal, driven from here: each answer of the worked example typed after its
# prompt, then at the pause one key (or Ctrl+C). The whole screen must be the session as the README
# shows it, the line ends a terminal's; the terminal without echo and line editing while it waits,
# as it was once the program ends, and no processor time spent over one second of waiting.
cat >"$trabajo/pausa.py" <<'FIN'
import os, pty, select, signal, sys, termios, time
orden, fin = sys.argv[1:-1], sys.argv[-1]
respuestas = open("tests/e2e/ejemplo.in", "rb").read().split()
esperado = open("tests/e2e/ejemplo.out", "rb").read()
pausa = open("tests/e2e/pausa.posix.out", "rb").read()
preguntas = [b"Intro nombre\n"] * 3 + [b"Introduzca alumno a buscar"]
pantalla = b""
resto = esperado
for pregunta, respuesta in zip(preguntas, respuestas):
    antes, _, resto = resto.partition(pregunta)
    pantalla += antes + pregunta + respuesta + b"\n"
pantalla = (pantalla + resto + pausa).replace(b"\n", b"\r\n")
hijo, pty_fd = pty.fork()
if hijo == 0:
    # Ctrl+C is to reach the program as at a shell's prompt, whatever this script's caller ignored.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    os.execvp(orden[0], orden)
visto = b""
# Reads until TEXTO shows after DESDE in what the terminal showed; where it ends, or -1.
def leer_hasta(texto, desde=0, limite=60):
    global visto
    hasta = time.time() + limite
    while visto.find(texto, desde) < 0 and time.time() < hasta:
        if not select.select([pty_fd], [], [], max(hasta - time.time(), 0))[0]:
            break
        try:
            visto += os.read(pty_fd, 4096)
        except OSError:
            break
    donde = visto.find(texto, desde)
    return donde + len(texto) if donde >= 0 else -1
fallos = []
desde = 0
antes = None
for pregunta, respuesta in zip(preguntas, respuestas):
    desde = leer_hasta(pregunta.replace(b"\n", b"\r\n"), desde)
    if desde < 0:
        fallos.append("no prompt %r" % pregunta)
        break
    if antes is None:
        antes = termios.tcgetattr(pty_fd)
    os.write(pty_fd, respuesta + b"\n")
    desde = leer_hasta(respuesta + b"\r\n", desde)
leer_hasta(pausa.rstrip(b"\n"), max(desde, 0))
time.sleep(0.5)
esperando = termios.tcgetattr(pty_fd)
if esperando[3] & (termios.ECHO | termios.ICANON):
    fallos.append("echo or line editing on while it waits")
def ticks():
    campos = open("/proc/%d/stat" % hijo).read().rsplit(")", 1)[1].split()
    return int(campos[11]) + int(campos[12])
t = ticks()
time.sleep(1)
gastados = ticks() - t
if gastados > 1:
    fallos.append("%d ticks of processor time in one second of waiting" % gastados)
os.write(pty_fd, b"\x03" if fin == "ctrl-c" else b"x")
hasta = time.time() + 10
while True:
    _, estado = os.waitpid(hijo, os.WNOHANG)
    if _ or time.time() > hasta:
        break
    time.sleep(0.05)
if not _:
    fallos.append("still running 10 s after the " + ("Ctrl+C" if fin == "ctrl-c" else "key"))
    os.kill(hijo, 9)
    _, estado = os.waitpid(hijo, 0)
try:
    while True:
        trozo = os.read(pty_fd, 4096)
        if not trozo:
            break
        visto += trozo
except OSError:
    pass
if termios.tcgetattr(pty_fd) != antes:
    fallos.append("the terminal not restored")
if fin == "ctrl-c":
    if not (os.WIFSIGNALED(estado) and os.WTERMSIG(estado) == 2):
        fallos.append("not ended by SIGINT (status %d)" % estado)
    if not visto.startswith(pantalla.rstrip(b"\r\n")):
        fallos.append("the screen differs: %r" % visto)
else:
    if estado != 0:
        fallos.append("exit status %d" % estado)
    if visto != pantalla:
        fallos.append("the screen differs: %r" % visto)
if fallos:
    print("; ".join(fallos))
    sys.exit(1)
if fin == "ctrl-c":
    print("Ctrl+C at the pause: ended by SIGINT, terminal restored")
else:
    print("pause: screen exact, one key, no echo, %d ticks in 1 s of waiting, terminal restored" % gastados)
FIN

# One system: Debian RELEASE for ARQ, with both packages tried; its row written to its own file.
sistema() {
  local release=$1 arq=$2
  local nombre=$release-$arq
  local maquina=$trabajo/$nombre registro=$trabajo/$nombre.log
  local deb=alumnos_${version}_$arq.deb tgz=alumnos-${version}-Linux-$arq.tar.gz
  local carpeta=build/${carpeta_de[$arq]}/paquetes
  local foraneo=()
  [ "$arq" = amd64 ] || foraneo=(--foreign)
  {
    debootstrap --variant=minbase --arch="$arq" "${foraneo[@]}" "$release" "$maquina" "$espejo"
    if [ "$arq" != amd64 ]; then chroot "$maquina" /debootstrap/debootstrap --second-stage; fi
    # A Debian install's sources: the release, its updates and its security fixes.
    printf 'deb %s %s main\ndeb %s %s-updates main\ndeb %s %s-security main\n' \
      "$espejo" "$release" "$espejo" "$release" "$seguridad" "$release" >"$maquina/etc/apt/sources.list"
    cp /etc/resolv.conf "$maquina/etc/resolv.conf"
    mount -t proc proc "$maquina/proc"
  } >"$registro" 2>&1 || { echo "| Debian $release | $arq | the system could not be made: | $(tail -n 1 "$registro") | |"; return 1; }
  # A mirror may lack a release's security fixes for one architecture: the row says so.
  local fuentes=""
  if ! chroot "$maquina" apt-get update -qq >>"$registro" 2>&1; then
    sed -i '/-security /d' "$maquina/etc/apt/sources.list"
    chroot "$maquina" apt-get update -qq >>"$registro" 2>&1 ||
      { echo "| Debian $release | $arq | apt-get update failed: | $(tail -n 1 "$registro") | |"; return 1; }
    fuentes=", no $release-security on the mirror"
  fi
  local en=(env "QEMU_CPU=${procesador_de[$arq]}" chroot "$maquina")
  [ -n "${procesador_de[$arq]}" ] || en=(chroot "$maquina")
  local libc
  libc=$(chroot "$maquina" dpkg-query -W -f '${Version}' "libc6:$arq")

  # The .deb, as its user installs it.
  cp "$carpeta/$deb" "$maquina/root/"
  local apt_dice instalado=0 fila_deb
  if apt_dice=$("${en[@]}" env DEBIAN_FRONTEND=noninteractive apt install -y "/root/$deb" 2>&1); then
    instalado=1
    fila_deb="installs"
  else
    fila_deb="refused: $(grep -E '^ *alumnos : Depends:|^E: ' <<<"$apt_dice" | sed 's/^ *//' | paste -sd ' ')"
  fi
  echo "$apt_dice" >>"$registro"

  # The .tar.gz, unpacked where a user would.
  tar -xzf "$carpeta/$tgz" -C "$maquina/opt"
  local tgz_programa=/opt/alumnos-${version}-Linux-$arq/bin/alumnos
  local fila_tgz fila_deb_programa="-"
  fila_tgz=$(prueba "$tgz_programa") || true
  if ((instalado)); then
    fila_deb_programa=$(prueba /usr/bin/alumnos) || true
    "${en[@]}" apt-get purge -y -qq alumnos >>"$registro" 2>&1 || fila_deb="$fila_deb; purge failed"
    if [ -e "$maquina/usr/bin/alumnos" ] || [ -e "$maquina/usr/share/doc/alumnos" ] ||
       [ -e "$maquina/usr/share/man/man1/alumnos.1.gz" ]; then
      fila_deb="$fila_deb; purge left files"
    else
      fila_deb="$fila_deb; purged, no file left"
    fi
  fi
  echo "| Debian $release (libc6 $libc$fuentes) | $arq | $fila_deb | $fila_deb_programa | $fila_tgz |"
}

# A program in the system: the worked example from a file, byte for byte with an empty standard
# error, and the pause on a pseudo-terminal, ended by a key and by Ctrl+C. Fails unless all hold.
prueba() {
  local programa=$1 salida errores dice=() bien=1
  salida=$(mktemp -p "$trabajo") errores=$(mktemp -p "$trabajo")
  if "${en[@]}" "$programa" <tests/e2e/ejemplo.in >"$salida" 2>"$errores" &&
     cmp -s "$salida" <(cat tests/e2e/ejemplo.out tests/e2e/pausa.posix.out) && [ ! -s "$errores" ]; then
    dice+=("worked example exact, nothing on stderr")
  else
    dice+=("worked example: $(head -c 300 "$errores" "$salida" | tr '\n' ' ')")
    bien=0
  fi
  local fin
  for fin in tecla ctrl-c; do
    if resultado=$(python3 "$trabajo/pausa.py" "${en[@]}" "$programa" "$fin" 2>&1); then
      dice+=("$resultado")
    else
      dice+=("$fin: FAILED: $resultado")
      bien=0
    fi
  done
  local junto
  printf -v junto '%s; ' "${dice[@]}"
  echo "${junto%; }"
  ((bien))
}

echo "making six bare systems from $espejo (a few minutes)"
for release in bullseye bookworm; do
  for arq in amd64 arm64 armhf; do
    sistema "$release" "$arq" >"$trabajo/$release-$arq.fila" 2>&1 &
  done
done
wait
echo "| system | arch | apt install ./<the .deb> | the .deb's alumnos | the .tar.gz's bin/alumnos |"
echo "|---|---|---|---|---|"
estado=0
for release in bullseye bookworm; do
  for arq in amd64 arm64 armhf; do
    cat "$trabajo/$release-$arq.fila"
    fila=$(tail -n 1 "$trabajo/$release-$arq.fila")
    # The .tar.gz must hold everywhere, the .deb on Debian 12.
    IFS='|' read -r _ _ _ celda_deb celda_programa celda_tgz _ <<<"$fila"
    [[ $celda_tgz == *"worked example exact"*pause:*Ctrl+C* && $celda_tgz != *FAILED* ]] || estado=1
    if [ "$release" = bookworm ]; then
      [[ $celda_deb == " installs; purged, no file left " && $celda_programa != *FAILED* && $celda_programa == *exact* ]] || estado=1
    fi
  done
done
exit "$estado"
