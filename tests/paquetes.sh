#!/usr/bin/env bash
# The packages as their users get them, after the four package workflows: each .deb (amd64, arm64,
# armhf) checked by lintian, unpacked and its program run, the ARM ones under qemu-user; each .tar.gz
# unpacked and its static program read and run in an empty root; the six Linux programs compared on
# generated dialogues; the
# Windows zip unpacked, its texts read as Windows reads them and its program run under Wine. Each
# package is named from the project's version, and every listing (sorted by name), text and
# dialogue is compared whole, byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

fijas=tests/paquetes
e2e=tests/e2e
trabajo=build/paquetes-usuario
rm -rf "$trabajo"
mkdir -p "$trabajo/temporales"
# What lintian and Wine leave in the temporary folder stays in this one, however the script is run.
export TMPDIR=$PWD/$trabajo/temporales

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
[ -n "$version" ] || { echo "no project version in build/default/CMakeCache.txt" >&2; exit 1; }
IFS=. read -r mayor menor parche <<<"$version"
zip=build/windows-x86/paquetes/alumnos-${version}-windows-x86.zip

# Fails unless two files are the same byte for byte, and shows how they differ.
igual() {
  local esperado=$trabajo/igual.esperado obtenido=$trabajo/igual.obtenido que=$3 nombre=$1
  # Each read once, into a file: a pipe that cmp has read is empty for diff.
  cat "$1" >"$esperado"
  cat "$2" >"$obtenido"
  [[ $nombre != /dev/fd/* ]] || nombre="what is expected"
  if ! cmp -s "$esperado" "$obtenido"; then
    echo "$que differs from $nombre:" >&2
    diff -u "$esperado" "$obtenido" >&2 || true
    cmp "$esperado" "$obtenido" >&2 || true
    exit 1
  fi
  echo "ok: $que"
}

# A file's text with CR LF line ends turned into LF; fails if any line of it ends otherwise.
sin_crlf() {
  local archivo=$1 salida=$2
  if [ ! -s "$archivo" ] || [ "$(tail -c 2 "$archivo" | od -An -c | tr -d ' ')" != '\r\n' ] ||
     LC_ALL=C grep -q $'[^\r]$\|^$' "$archivo" || [ "$(tr -cd '\r' <"$archivo" | wc -c)" != "$(wc -l <"$archivo")" ]; then
    echo "$archivo does not end every line with CR LF" >&2
    exit 1
  fi
  tr -d '\r' <"$archivo" >"$salida"
  echo "ok: $archivo ends every line with CR LF"
}

# Runs a program on the worked example and compares its whole output with the expected dialogue.
ejemplo() {
  local programa=$1 pausa=$2 que=$3
  shift 3
  cmake "$@" -DPROGRAMA="$programa" -DENTRADA=$e2e/ejemplo.in -DESPERADO=$e2e/ejemplo.out \
        -DPAUSA="$pausa" -DSALIDA="$programa.salida" -P $e2e/Comparar.cmake
  echo "ok: $que on the worked example, byte for byte with $e2e/ejemplo.out + $pausa"
}

# The Windows texts: the converter on small samples, plain ASCII and UTF-8 (which gets a byte order
# mark), then on the real README.
for muestra in muestra muestra-utf8; do
  cmake -DENTRADA=$fijas/$muestra.md -DSALIDA=$trabajo/$muestra.txt -DPARTE_DE_USUARIO=ON -P doc/TextoWindows.cmake
  sin_crlf $trabajo/$muestra.txt $trabajo/$muestra.lf
  igual $fijas/$muestra.txt $trabajo/$muestra.lf "the user's part of $fijas/$muestra.md as plain text"
done

# Runs a program on the worked example from inside an empty root, where it is the only file: as it
# is, or after the emulator (a program of one file itself) and its arguments. The root is left
# with the program in it for the generated dialogues below, named by VACIA_PROGRAMA and VACIA_EMULADOR.
vacio() {
  local programa=$1 vacia=$2 que=$3
  shift 3
  mkdir -p "$vacia"
  cp "$programa" "$vacia/alumnos"
  local como=("${como_raiz[@]}" chroot "$vacia") raiz=/ donde="in an empty root"
  if ((!raiz_vacia)); then
    como=()
    raiz=$vacia/
    donde="outside an empty root, which cannot be made here (no root, no user namespace, no sudo without a password)"
  fi
  if (($#)); then
    cp "$(command -v "$1")" "$vacia/emulador"
    como+=("${raiz}emulador" "${@:2}")
  fi
  VACIA_EMULADOR=$(IFS=';'; echo "${como[*]}")
  VACIA_PROGRAMA=${raiz}alumnos
  cmake "-DEMULADOR=$VACIA_EMULADOR" -DPROGRAMA="$VACIA_PROGRAMA" -DENTRADA=$e2e/ejemplo.in -DESPERADO=$e2e/ejemplo.out \
        -DPAUSA=$e2e/pausa.posix.out -DSALIDA="$vacia.salida" -P $e2e/Comparar.cmake
  echo "ok: $que on the worked example $donde, byte for byte with $e2e/ejemplo.out + $e2e/pausa.posix.out"
}
# chroot needs root: anyone else is root in a user namespace of their own, or, where none can be made
# (inside a chroot, say), root through a sudo that asks for no password.
como_raiz=()
raiz_vacia=1
if [ "$(id -u)" -ne 0 ]; then
  if unshare --map-root-user true 2>/dev/null; then
    como_raiz=(unshare --map-root-user)
  elif sudo -n true 2>/dev/null; then
    como_raiz=(sudo -n)
  else
    raiz_vacia=0
  fi
fi

# Debian's armhf is ARMv7 at its oldest (the Pi 2's Cortex-A7), floating-point arguments in VFP
# registers. Code for a later processor might still run under qemu and stop with SIGILL on that Pi,
# so the architecture is read from the program's attributes: in a static one, the highest of all its
# objects'.
armv7() {
  igual <(printf '%s\n' "Tag_CPU_arch: v7" "Tag_ABI_VFP_args: VFP registers") \
        <(LC_ALL=C readelf -A "$1" | sed -n 's/^ *\(Tag_CPU_arch\|Tag_ABI_VFP_args\): /\1: /p') \
        "the ARM architecture and floating-point calls of $2"
}

# The .deb and the .tar.gz of one Linux build: its Debian architecture, its program's ELF class,
# machine and flags as readelf names them, the .deb's dependencies with the oldest versions that
# have what its program takes, and whether the .tar.gz's static program is position-independent.
# The .deb's program runs here as its build's tests run it: as it is, or under qemu-user as the
# build's cache says (on the oldest processor it is for, with the cross compiler's libraries where a
# Pi has its own). The .tar.gz's runs with no library at all, under that qemu without them.
linux() {
  local arq=$1 elf=$2 dependencias=$3 pie=$4
  local carpeta=${carpeta_de[$arq]}
  local deb
  deb=$(deb_de "$arq")
  local tgz=build/$carpeta/paquetes/alumnos-${version}-Linux-$arq.tar.gz
  local aqui=$trabajo/$arq
  local emulador
  emulador=$(sed -n 's/^ALUMNOS_EMULADOR:INTERNAL=//p' "build/$carpeta/CMakeCache.txt")
  local como=()
  [ -z "$emulador" ] || como=("-DEMULADOR=$emulador")
  mkdir -p "$aqui"
  entregados+=("$deb" "$tgz")

  echo "checking $deb"
  # Its informational tags too: each says something Debian's own packaging would have done.
  local lintian_estado=0
  wait "${lintian_de[$arq]}" || lintian_estado=$?
  lintian_dice=$(grep -vx 'running with root privileges is not recommended!' "$trabajo/lintian-$arq" || true)
  if [ -n "$lintian_dice" ] || ((lintian_estado != 0)); then
    echo "lintian -I on $deb (exit status $lintian_estado):" >&2
    echo "$lintian_dice" >&2
    exit 1
  fi
  echo "ok: lintian -I on $deb: no error, no warning, no information"
  igual <(echo "$arq") <(dpkg-deb -f "$deb" Architecture) "the architecture of $deb"
  # The libraries' packages by the names the target's system gives them, each from the version that
  # first has every symbol the program takes: a newer one would refuse systems that run it.
  igual <(echo "$dependencias") <(dpkg-deb -f "$deb" Depends) "the packages $deb depends on, and their versions"
  dpkg-deb -c "$deb" | awk '{print $6, $1, $2}' | LC_ALL=C sort >"$aqui/deb.lista"
  igual $fijas/deb.lista "$aqui/deb.lista" "the files of $deb"
  dpkg-deb -x "$deb" "$aqui/deb"
  local programa=$aqui/deb/usr/bin/alumnos
  igual <(echo "$elf") <(LC_ALL=C readelf -h "$programa" | sed -n 's/^ *Class: *//p; s/^ *Machine: *//p; s/^ *Flags: *//p' | paste -sd ' ')\
        "the processor usr/bin/alumnos from $deb is built for"
  if [ "$arq" = armhf ]; then
    armv7 "$programa" "usr/bin/alumnos from $deb"
  fi
  ejemplo "$programa" $e2e/pausa.posix.out "usr/bin/alumnos from $deb" "${como[@]}"
  programas+=("$programa" "${emulador:--}")
  man_dice=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$aqui/deb/usr/share/man/man1/alumnos.1.gz" 2>&1 >/dev/null)
  if [ -n "$man_dice" ]; then
    echo "the manual page of $deb renders with warnings:" >&2
    echo "$man_dice" >&2
    exit 1
  fi
  echo "ok: usr/share/man/man1/alumnos.1.gz from $deb renders with no warning"
  # The page as man shows it on 80 columns, whole, its header and footer naming the project's version
  # (their blanks squeezed, as their centring depends on the version's length). After a change to the
  # page, `ALUMNOS_REGENERAR_MANUAL=1 bash tests/paquetes.sh` writes the fixture from it instead.
  LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$aqui/deb/usr/share/man/man1/alumnos.1.gz" 2>/dev/null |
    sed '1s/  */ /g;$s/  */ /g' >"$aqui/manual.txt"
  if [ -n "${ALUMNOS_REGENERAR_MANUAL-}" ] && [ -z "$emulador" ]; then
    sed "1s/ $version / @VERSION@ /;\$s/^alumnos $version /alumnos @VERSION@ /" "$aqui/manual.txt" >$fijas/manual.txt
    echo "wrote $fijas/manual.txt"
  fi
  sed "s/@VERSION@/$version/g" $fijas/manual.txt >"$aqui/manual.esperado"
  igual "$aqui/manual.esperado" "$aqui/manual.txt" "usr/share/man/man1/alumnos.1.gz from $deb, as man shows it"
  igual $fijas/copyright "$aqui/deb/usr/share/doc/alumnos/copyright" "usr/share/doc/alumnos/copyright from $deb"
  # The program inside the .deb carries the hardening of the build it comes from.
  cmake "-DPROGRAMA=$programa" -P tests/Endurecimiento.cmake
  echo "ok: usr/bin/alumnos from $deb is hardened"

  echo "checking $tgz"
  local dentro=alumnos-${version}-Linux-$arq
  tar -tvzf "$tgz" | awk '{print $6, $1}' | LC_ALL=C sort >"$aqui/tar.lista"
  sed "s|@CARPETA@|$dentro|" $fijas/tar.lista >"$aqui/tar.esperada"
  igual "$aqui/tar.esperada" "$aqui/tar.lista" "the files of $tgz"
  tar -xzf "$tgz" -C "$aqui"
  local estatico=$aqui/$dentro/bin/alumnos
  igual /dev/null <(LC_ALL=C readelf -lW "$estatico" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/interpreter \1/p'
                    LC_ALL=C readelf -dW "$estatico" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/library \1/p') \
        "the program interpreter and libraries of bin/alumnos from $tgz (none)"
  # It is the build's static program, stripped as the packages strip: its canary and checking calls
  # are read from that one's code.
  local cache=build/$carpeta/CMakeCache.txt sin_pelar=build/$carpeta/estatico/alumnos
  cp "$sin_pelar" "$aqui/pelado"
  "$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$cache")" "$aqui/pelado"
  "$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$cache")" --remove-section=.comment --remove-section=.note "$aqui/pelado"
  igual "$aqui/pelado" "$estatico" "bin/alumnos from $tgz, as $sin_pelar stripped"
  if [ "$arq" = armhf ]; then
    armv7 "$estatico" "bin/alumnos from $tgz"
  fi
  cmake "-DPROGRAMA=$estatico" "-DSIN_PELAR=$sin_pelar" "-DPIE=$pie" -DCOMANDOS="build/$carpeta/compile_commands.json" \
        -DFUENTES="$PWD" "-DPROCESADOR=${procesador_de[$arq]}" \
        "-DOBJDUMP=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$cache")" "-DNM=$(sed -n 's/^CMAKE_NM:FILEPATH=//p' "$cache")" \
        -P tests/Endurecimiento.cmake
  echo "ok: bin/alumnos from $tgz is hardened, position-independent: $pie"
  # Under the build's qemu on the same processor, less the libraries it is given.
  local emulador_vacio=()
  if [ -n "$emulador" ]; then
    IFS=";" read -ra emulador_vacio <<<"${emulador%%;-L;*}"
    emulador_vacio[0]=$(basename "${emulador_vacio[0]}")-static
  fi
  vacio "$estatico" "$aqui/vacia" "bin/alumnos from $tgz" "${emulador_vacio[@]}"
  programas+=("$VACIA_PROGRAMA" "$VACIA_EMULADOR")
}

# Each Linux build: its Debian architecture, then its folder under build/.
declare -A carpeta_de=([amd64]=default [arm64]=arm64 [armhf]=armhf)
declare -A procesador_de=([amd64]=x86_64 [arm64]=aarch64 [armhf]=armv7l)
deb_de() { echo "build/${carpeta_de[$1]}/paquetes/alumnos_${version}_$1.deb"; }
# lintian takes seconds on each package: all three run from the start, side by side, each read in
# its turn.
declare -A lintian_de=()
for arq in amd64 arm64 armhf; do
  lintian -I --fail-on error,warning "$(deb_de "$arq")" >"$trabajo/lintian-$arq" 2>&1 &
  lintian_de[$arq]=$!
done
entregados=()
programas=() # each Linux program, from its .deb or its .tar.gz, and how it runs: as it is (-), or under that command
linux amd64 "ELF64 Advanced Micro Devices X86-64 0x0" "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 5.2)" ON
linux arm64 "ELF64 AArch64 0x0" "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 5.2)" ON
# armhf's C library has no start files for a static PIE.
linux armhf "ELF32 ARM 0x5000400, Version5 EABI, hard-float ABI" "libc6 (>= 2.34), libgcc-s1 (>= 3.5), libstdc++6 (>= 5.2)" OFF

# The ARM programs against this machine's, and each static one against them, on generated dialogues: names and search words of letters
# and bytes 128 to 255, between blanks and line ends, each dialogue also cut short before each read
# and at a byte of its own; and empty input. Every program must write the same standard output and
# standard error, and end with the same status. The generator's seed is fixed, so the inputs are the
# same on every run.
dialogos=$trabajo/dialogos
mkdir -p "$dialogos"
RANDOM=2026
palabra() {
  local largo=$((RANDOM % 14)) i texto=
  for ((i = 0; i < largo; ++i)); do
    if ((RANDOM % 2)); then texto+=$(printf '\\x%02x' $((128 + RANDOM % 128)))
    else texto+=${letras:RANDOM % ${#letras}:1}; fi
  done
  printf '%s' "$texto"
}
letras=aAeElLzZ
separadores=(' ' '\n' '\t' '  \n' '\r\n')
: >"$dialogos/vacio.in"
for ((n = 0; n < 50; ++n)); do
  palabras=("$(palabra)" "$(palabra)" "$(palabra)")
  # The search word is one of the names half the time.
  if ((RANDOM % 2)); then palabras+=("${palabras[RANDOM % 3]}"); else palabras+=("$(palabra)"); fi
  texto=
  for ((k = 0; k < 4; ++k)); do
    printf "$texto" >"$dialogos/$n-antes-de-$k.in"
    texto+=${palabras[k]}${separadores[RANDOM % ${#separadores[@]}]}
  done
  printf "$texto" >"$dialogos/$n.in"
  head -c $((RANDOM % ($(wc -c <"$dialogos/$n.in") + 1))) "$dialogos/$n.in" >"$dialogos/$n-cortado.in"
done
# Runs each program on one input, and fails unless all do the same.
cat >"$trabajo/mismo.sh" <<'FIN'
set -u
entrada=$1
shift
primero=
while (($#)); do
  programa=$1 emulador=$2
  shift 2
  como=()
  [ "$emulador" = - ] || IFS=";" read -ra como <<<"$emulador"
  estado=0
  "${como[@]}" "$programa" <"$entrada" >"$entrada.salida" 2>"$entrada.errores" || estado=$?
  obtenido=$(echo "standard output:"; od -An -c "$entrada.salida"; echo "standard error:"; od -An -c "$entrada.errores"
             echo "status: $estado")
  if [ -z "$primero" ]; then
    primero=$obtenido de=$programa
  elif [ "$obtenido" != "$primero" ]; then
    echo "FAILED: $programa differs from $de on $entrada:" >&2
    od -An -c "$entrada" >&2
    diff <(echo "$primero") <(echo "$obtenido") >&2
    exit 1
  fi
done
# This input was compared, for the check below that every one was.
: >"$entrada.comparado"
FIN
ls "$dialogos"/*.in | xargs -P "$(nproc)" -I{} bash "$trabajo/mismo.sh" {} "${programas[@]}" ||
  { echo "the programs differ on a generated dialogue" >&2; exit 1; }
entradas=$(find "$dialogos" -name '*.in' | wc -l)
comparadas=$(find "$dialogos" -name '*.comparado' | wc -l)
((entradas == comparadas && entradas > 0)) ||
  { echo "of $entradas generated inputs, $comparadas were compared" >&2; exit 1; }
echo "ok: the programs from the three .deb and the three .tar.gz files give the same dialogue on $comparadas generated inputs"

# The Windows zip.
echo "checking $zip"
carpeta=$trabajo/alumnos-${version}-windows-x86
cmake -E tar tf "$zip" | LC_ALL=C sort >$trabajo/zip.lista
sed "s|@CARPETA@|alumnos-${version}-windows-x86|" $fijas/zip.lista >$trabajo/zip.esperada
igual $trabajo/zip.esperada $trabajo/zip.lista "the files of $zip"
(cd $trabajo && cmake -E tar xf "$OLDPWD/$zip")
sin_crlf "$carpeta/LICENSE.txt" $trabajo/LICENSE.lf
igual LICENSE $trabajo/LICENSE.lf "LICENSE.txt from $zip"
sin_crlf "$carpeta/README.txt" $trabajo/README.lf
igual $fijas/README.txt $trabajo/README.lf "README.txt from $zip, as a Windows user reads it"
# Whatever the fixture says: lines a plain-text reader need not wrap, counted in characters (the
# byte order mark is none), and none of the words that concern only Linux or Wine, the Linux pause's
# prompt among them: the text is a Windows user's.
largas=$(sed '1s/^\xEF\xBB\xBF//' $trabajo/README.lf | LC_ALL=C.UTF-8 grep -nE '^.{81,}' || true)
if [ -n "$largas" ]; then
  echo "README.txt from $zip has lines longer than 80 columns:" >&2
  echo "$largas" >&2
  exit 1
fi
de_linux=$(LC_ALL=C.UTF-8 grep -niE \
  '\<(Linux|Debian|apt|Wine|terminal|man|SIGPIPE|SIGHUP|stty|fg|exec|trap|O_NONBLOCK|non-blocking)\>|Presione' \
  $trabajo/README.lf || true)
if [ -n "$de_linux" ]; then
  echo "README.txt from $zip speaks of Linux or Wine:" >&2
  echo "$de_linux" >&2
  exit 1
fi
echo "ok: README.txt from $zip: no line over 80 columns, no word for Linux or Wine"

i686-w64-mingw32-windres -J coff -O rc -i "$carpeta/alumnos.exe" >$trabajo/version.rc
sed "s/@VERSION@/$version/g; s/@MAYOR@/$mayor/g; s/@MENOR@/$menor/g; s/@PARCHE@/$parche/g" $fijas/version.rc \
  >$trabajo/version.esperada
igual $trabajo/version.esperada $trabajo/version.rc "the version resource of alumnos.exe from $zip"
cmake -DOBJDUMP=i686-w64-mingw32-objdump -DPROGRAMA="$carpeta/alumnos.exe" -P tests/DllPermitidas.cmake
echo "ok: alumnos.exe from $zip imports only KERNEL32.dll, msvcrt.dll and ADVAPI32.dll"

# Under Wine, in a prefix of its own as a new user has, with one Wine server for the run.
wine_entorno=(LC_ALL=C WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= "WINEPREFIX=$PWD/$trabajo/wine")
trap 'env "${wine_entorno[@]}" wineserver -k 2>/dev/null || true' EXIT
mkdir -p $trabajo/wine
env "${wine_entorno[@]}" wineserver -p </dev/null >/dev/null 2>&1
env "${wine_entorno[@]}" wine wineboot --init </dev/null >/dev/null 2>&1
emulador="env;$(IFS=';'; echo "${wine_entorno[*]}");wine"
ejemplo "$carpeta/alumnos.exe" $e2e/pausa.wine.out "alumnos.exe from $zip under Wine" \
        "-DEMULADOR=$emulador" -DFIN_DE_LINEA_CRLF=ON
entregados+=("$zip")
echo "summary: ${entregados[*]} as their users get them"
