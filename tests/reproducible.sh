#!/usr/bin/env bash
# Reproducible artifacts. First, the rewrite of each package format fixes what a builder leaves in
# it: owners, member order, modes and times. Then reprotest builds the source twice, by builders that
# differ in path, environment, home, kernel, ASLR, processors, locale, time zone and umask, and each
# artifact (the native and the ARM programs, alumnos.exe and every package) must have the same
# bytes, or diffoscope says where they differ. Each builder builds in a folder whose path has blanks,
# punctuation, `$` and non-ASCII letters, its build folders first configured where no compiler could
# be found; the default tests then run in such a folder too.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
# The builds take their time stamp from the commit alone.
unset SOURCE_DATE_EPOCH
# The odd folder's name below has a non-ASCII letter, which CPack's archive library cannot read where
# the locale's characters are ASCII (the POSIX locale): there the first build runs in C.UTF-8. The
# second build's locale differs from the first's all the same, by reprotest's variation.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then export LC_ALL=C.UTF-8; fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- The rewrite, on one small package of each format, made as a builder would: members out of
# order, owned by a user other than root, with modes from a umask of 077 and the time of now.
muestra=$tmp/muestra
mkdir -p "$muestra/p/z/DEBIAN" "$muestra/p/a"
printf 'Package: p\nVersion: 1\nArchitecture: all\nMaintainer: m <m@m>\nDescription: d\n' \
  >"$muestra/p/z/DEBIAN/control"
printf '#!/bin/sh\n' >"$muestra/p/z/programa"
printf 'texto\n' >"$muestra/p/a/texto"
chmod -R go= "$muestra/p"
chmod u+x "$muestra/p/z/programa"
chmod 755 "$muestra/p/z/DEBIAN"
# Run as root, the rewrite runs as another user, as it does for a builder without root.
otro=()
if [ "$(id -u)" -eq 0 ]; then
  # From a folder it may enter: the source may sit in one that only its owner can (mktemp -d). Its
  # temporary files go to a folder of its own, whatever the system's allows.
  otro=(setpriv --reuid=1234 --regid=4321 --clear-groups env --chdir="$tmp" TMPDIR="$tmp/temporales")
  chmod 711 "$tmp"
  mkdir "$tmp/temporales"
  chown 1234:4321 "$tmp/temporales"
  chown -R 1234:4321 "$muestra"
fi
cp cmake/ReproducibleArchivos.cmake "$muestra"
(
  cd "$muestra"
  tar --no-recursion -czf p.tar.gz p p/z p/z/programa p/a p/a/texto
  zip -q p.zip p/z/programa p/a/texto
  dpkg-deb --build p/z p.deb >/dev/null
  chown -R --reference=p p.tar.gz p.zip p.deb ReproducibleArchivos.cmake
)
TZ=ART3 SOURCE_DATE_EPOCH=1000000000 "${otro[@]}" \
  cmake "-DCPACK_PACKAGE_FILES=$muestra/p.tar.gz;$muestra/p.zip;$muestra/p.deb" \
  -P "$muestra/ReproducibleArchivos.cmake"

# Mode, owner, time (UTC) and name of each member, in the archive's order.
miembros_tar() { TZ=UTC0 tar --numeric-owner --full-time -tvf "$@" | awk '{print $1, $2, $4, $5, $6}'; }
diff -u - <(miembros_tar "$muestra/p.tar.gz") <<'EOF'
drwxr-xr-x 0/0 2001-09-09 01:46:40 p/
drwxr-xr-x 0/0 2001-09-09 01:46:40 p/a/
-rw-r--r-- 0/0 2001-09-09 01:46:40 p/a/texto
drwxr-xr-x 0/0 2001-09-09 01:46:40 p/z/
-rwxr-xr-x 0/0 2001-09-09 01:46:40 p/z/programa
EOF
# gzip's header: no name and no time.
[ "$(od -An -tx1 -N8 "$muestra/p.tar.gz" | tr -d ' ')" = 1f8b080000000000 ] ||
  { echo "p.tar.gz: gzip header has a name or a time" >&2; exit 1; }
# The zip's members carry no extra field (where the owner and the Unix times go).
diff -u - <(zipinfo -T "$muestra/p.zip" | awk '/^[-dl][-r]/ {print $1, substr($5, 2), $7, $8}') <<'EOF'
drwxr-xr-x - 20010909.014640 p/
drwxr-xr-x - 20010909.014640 p/a/
-rw-r--r-- - 20010909.014640 p/a/texto
drwxr-xr-x - 20010909.014640 p/z/
-rwxr-xr-x - 20010909.014640 p/z/programa
EOF
diff -u - <(TZ=UTC0 ar tv "$muestra/p.deb" | awk '{print $1, $2, $4, $5, $6, $7, $8}'
            dpkg-deb --fsys-tarfile "$muestra/p.deb" | miembros_tar -) <<'EOF'
rw-r--r-- 0/0 Sep 9 01:46 2001 debian-binary
rw-r--r-- 0/0 Sep 9 01:46 2001 control.tar.gz
rw-r--r-- 0/0 Sep 9 01:46 2001 data.tar.gz
drwxr-xr-x 0/0 2001-09-09 01:46:40 ./
-rwxr-xr-x 0/0 2001-09-09 01:46:40 ./programa
EOF
# CPack packs nothing from a folder whose path a glob reads as a pattern: the rewrite says why.
patron="$tmp/carpeta [y]"
mkdir "$patron"
cp "$muestra/p.tar.gz" "$patron"
# Named from the temporary folder, so that how CMake wraps the message does not depend on its path.
diff -u - <(cd "$tmp" && SOURCE_DATE_EPOCH=1000000000 cmake "-DCPACK_PACKAGE_FILES=carpeta [y]/p.tar.gz" \
              -P muestra/ReproducibleArchivos.cmake 2>&1) <<'EOF' || exit 1
CMake Error at muestra/ReproducibleArchivos.cmake:15 (message):
  carpeta [y]/p.tar.gz: CPack reads its folder's path as a pattern, which [,
  ], * and ? break, and packs nothing: build the packages in a folder whose
  path has none


EOF
echo "package rewrite: ok"

# --- The time stamp, by its script alone, from sources of each kind: a checkout of its own reached
# through a symbolic link (as a home folder may be), that checkout built by a user other than its
# owner, and a source that is no checkout unpacked inside some other repository.
fechas=$tmp/fechas
commit_en() {
  git init -q "$1"
  GIT_COMMITTER_DATE=@$2 git -C "$1" -c user.name=a -c user.email=a@b -c commit.gpgsign=false \
    commit -q --allow-empty -m x --date=@"$2"
}
commit_en "$fechas/propio" 1600000001
commit_en "$fechas/ajeno" 1500000000
ln -s propio "$fechas/enlace"
for fuente in propio ajeno/alumnos-1.0.0; do
  mkdir -p "$fechas/$fuente/cmake"
  cp cmake/ReproducibleFecha.cmake "$fechas/$fuente/cmake"
done
# Run as root, the other user is a real one; otherwise it can only be this one.
if [ "$(id -u)" -eq 0 ]; then chmod -R a+rX "$fechas"; fi
while read -r quien fuente esperado; do
  como=()
  if [ "$quien" = otro ]; then como=(env "HOME=$fechas/nadie" "${otro[@]}"); fi
  diff -u <(echo "-- Package time stamp: $esperado") \
    <("${como[@]}" cmake -P "$fechas/$fuente/cmake/ReproducibleFecha.cmake" 2>&1) ||
    { echo "time stamp of $fuente built by $quien" >&2; exit 1; }
done <<'EOF'
dueno enlace 1600000001 (the commit's)
otro propio 1600000001 (the commit's)
dueno ajeno/alumnos-1.0.0 315532800 (no commit to take it from, fixed)
EOF
echo "time stamp: ok"

# --- Two builds.
# The `$` is escaped to stay literal: it is the one character double quotes do not protect, and
# the one a custom command that goes through a shell unquoted breaks on. The `'` is the one that
# single quotes do not protect, as in the command handed to reprotest.
extrana="la copia, de \$USER & (cía.) d'Ana"

# A copy of the source as it is here, uncommitted changes included.
source tests/copiar.sh

# Where neither the host's compiler nor MinGW-w64 can be found: only cmake and ninja.
sin_compiladores=$tmp/sin-compiladores
mkdir -p "$sin_compiladores"
ln -s "$(command -v cmake)" "$(command -v ninja)" "$sin_compiladores"

# What each of reprotest's builders runs in its own copy of the source: the copy moved into a folder
# of the odd name inside it; a first try of each preset before the compilers were installed, which
# fails for want of them and leaves its build folder behind; then the programs and packages without
# the tests (they give the same bytes either way, and would take most of the time), configured
# afresh as the README and the suite configure; the artifacts gathered in artefactos/.
construccion=$tmp/construir.sh
cat >"$construccion" <<'FIN'
set -eu
extrana=$1 sin_compiladores=$2
mkdir "$extrana" artefactos
find . -mindepth 1 -maxdepth 1 ! -name "$extrana" ! -name artefactos -exec mv -t "$extrana" {} +
cd "$extrana"
presets=(default windows-x86 arm64 armhf)
for preset in "${presets[@]}"; do
  registro=$OLDPWD/sin-compiladores-$preset.log
  if PATH=$sin_compiladores cmake --preset "$preset" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
       -DALUMNOS_PRUEBAS=OFF --no-warn-unused-cli >"$registro" 2>&1 || ! grep -q CMAKE_CXX_COMPILER "$registro"; then
    cat "$registro"
    echo "configuring $preset with no compiler to be found did not fail for want of it" >&2
    exit 1
  fi
done
# The four builds side by side, each logged apart, and shown when it fails.
procesos=()
for preset in "${presets[@]}"; do
  { cmake --preset "$preset" --fresh -DALUMNOS_PRUEBAS=OFF --no-warn-unused-cli &&
    cmake --build --preset "$preset" && cpack --preset "$preset"; } >"$OLDPWD/$preset.log" 2>&1 &
  procesos+=($!)
done
for i in "${!presets[@]}"; do
  wait "${procesos[i]}" || { cat "$OLDPWD/${presets[i]}.log"; echo "the ${presets[i]} build failed" >&2; exit 1; }
done
cp build/default/alumnos build/windows-x86/alumnos.exe build/*/paquetes/*.* "$OLDPWD/artefactos"
for arq in arm64 armhf; do cp "build/$arq/alumnos" "$OLDPWD/artefactos/alumnos-$arq"; done
FIN

copiar "$raiz" "$tmp/fuente"
# reprotest hands its command to sh, so each word is quoted as sh reads it. bash's printf %q is not
# that: in the POSIX locale it writes a non-ASCII letter as $'...', which dash reads as a dollar and
# a quoted word.
citado() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
# Varying the time takes faketime, whose clock the build tools' checks of file times do not survive;
# the second build comes later than the first anyway. When an artifact differs, reprotest shows
# diffoscope's report of where.
echo "building twice with reprotest"
if ! reprotest --verbosity 1 --store-dir "$tmp/artefactos" --min-cpus 2 \
       --variations=+environment,+build_path,+kernel,+aslr,+num_cpus,+home,+locales,+exec_path,+timezone,+umask \
       -s "$tmp/fuente" "bash $(citado "$construccion") $(citado "$extrana") $(citado "$sin_compiladores")" \
       'artefactos/*'; then
  # Again after a mark, so that the suite shows the report from its start.
  if [ -s "$tmp/artefactos/experiment-1.diffoscope.out" ]; then
    echo "FAILED: an artifact differs between the two builds; diffoscope's report:"
    cat "$tmp/artefactos/experiment-1.diffoscope.out"
  fi
  exit 1
fi
# The artifacts, by the names reprotest lists with their hashes.
lista=$(sed 's|^.*/||' "$tmp/artefactos/SHA256SUMS")
for esperado in '^alumnos$' '^alumnos-arm64$' '^alumnos-armhf$' '^alumnos\.exe$' '_amd64\.deb$' '_arm64\.deb$' \
                '_armhf\.deb$' '-Linux-amd64\.tar\.gz$' '-Linux-arm64\.tar\.gz$' '-Linux-armhf\.tar\.gz$' '\.zip$'; do
  grep -q -- "$esperado" <<<"$lista" || { echo "no artifact matches $esperado" >&2; exit 1; }
done

# The default preset's tests, in a folder of the odd name: the end-to-end cases' commands go through
# shells and CMake scripts that must take its path as it is.
copia=$tmp/$extrana
echo "testing in $copia"
copiar "$raiz" "$copia"
(cd "$copia" && cmake --preset default --fresh && cmake --build --preset default && ctest --preset default) \
  >"$copia.pruebas.log" 2>&1 ||
  { cat "$copia.pruebas.log"; echo "the default tests failed in $copia" >&2; exit 1; }
grep -E '^[0-9]+% tests passed' "$copia.pruebas.log"
echo "summary: $(wc -l <<<"$lista") artifacts the same byte for byte in two builds by reprotest; the default tests pass in a folder of an odd name"
