#!/usr/bin/env bash
# The install step's cases, with stand-ins for sudo, dpkg, dpkg-query and apt-get that log how they
# were called (and the front end apt was given): each case's exit status, standard output, standard
# error and log compared whole with tests/instalar/<case>. Then the suite, when the install fails,
# says only that. Run by root, the cases for a user run as another user, with no terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 711 "$tmp"
# The other user runs a copy: the checkout may sit in a folder that only its owner may enter.
cp tests/instalar.sh "$tmp/instalar.sh"
chmod 755 "$tmp/instalar.sh"

# Only these programs and the stand-ins are on the PATH, so a sudo installed here is not found.
bin=$tmp/bin
mkdir "$bin"
for programa in bash env grep id true cat cp mkdir rm dirname awk sed wc cut paste tail; do
  ln -s "$(type -P "$programa")" "$bin"
done
registro=$tmp/registro
cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f='${Status}' PACKAGE: installed unless named in FALTAN, or FALTAN is "todos".
for paquete in $FALTAN; do [ "$paquete" != "${!#}" ] && [ "$paquete" != todos ] || exit 1; done
printf 'install ok installed'
EOF
cat >"$bin/dpkg" <<'EOF'
#!/usr/bin/env bash
echo "dpkg $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND-unset})" >>"$REGISTRO"
if [ "$1" = --print-foreign-architectures ]; then echo "$ARQUITECTURAS"; fi
EOF
cat >"$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND-unset})" >>"$REGISTRO"
if [ "$APT" = falla ] && [ "$1" = install ]; then
  echo "E: Unable to locate package ${*: -1}" >&2
  exit 100
fi
EOF
# As sudo: a password wanted, or this user refused, or the command run in a cleared environment; its
# messages in the language of the locale, as sudo's are.
cat >"$bin/sudo" <<'EOF'
#!/usr/bin/env bash
echo "sudo $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND-unset})" >>"$REGISTRO"
idioma=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
case $SUDO in
  contrasena)
    if [[ $idioma == es* ]]; then echo "sudo: se requiere una contraseña" >&2
    else echo "sudo: a password is required" >&2; fi
    exit 1 ;;
  rechaza)
    if [[ $idioma == es* ]]; then echo "Lo siento, el usuario nadie no puede ejecutar sudo en equipo." >&2
    else echo "Sorry, user nadie may not run sudo on equipo." >&2; fi
    exit 1 ;;
esac
[ "$1" != -n ] || shift
exec env -i "PATH=$PATH" "REGISTRO=$REGISTRO" "FALTAN=$FALTAN" "ARQUITECTURAS=$ARQUITECTURAS" "APT=$APT" "$@"
EOF
chmod 755 "$bin"/dpkg-query "$bin"/dpkg "$bin"/apt-get "$bin"/sudo

soy_root=0
[ "$(id -u)" -ne 0 ] || soy_root=1
# How a case runs: with no terminal, and a user's case by another user when run by root.
sin_terminal=("$(command -v setsid)" --wait)
como_usuario=("${sin_terminal[@]}")
if ((soy_root)); then como_usuario+=("$(command -v setpriv)" --reuid=1234 --regid=1234 --clear-groups); fi

# resultado USER SUDO APT FALTAN ARQUITECTURAS COMMAND...: the case's status, outputs and log.
resultado() {
  local usuario=$1 sudo=$2 apt=$3 faltan=$4 arquitecturas=$5
  shift 5
  rm -f "$registro" "$tmp/salida" "$tmp/errores"
  touch "$registro" "$tmp/salida" "$tmp/errores"
  chmod 666 "$registro" "$tmp/salida" "$tmp/errores"
  local estado=0
  if [ "$sudo" = ninguno ]; then mv "$bin/sudo" "$tmp/sudo"; fi
  local como=("${como_usuario[@]}")
  if [ "$usuario" = root ]; then como=("${sin_terminal[@]}"); fi
  env -i "PATH=$bin" LANG=es_ES.UTF-8 "REGISTRO=$registro" "FALTAN=$faltan" "ARQUITECTURAS=$arquitecturas" \
      "APT=$apt" "SUDO=$sudo" "${como[@]}" "$@" </dev/null >"$tmp/salida" 2>"$tmp/errores" || estado=$?
  if [ "$sudo" = ninguno ]; then mv "$tmp/sudo" "$bin/sudo"; fi
  echo "status: $estado"
  echo "--- standard output"
  cat "$tmp/salida"
  echo "--- standard error"
  cat "$tmp/errores"
  echo "--- log"
  cat "$registro"
}

fallados=0
# Case, user, sudo (ninguno: none; contrasena: asks for a password; rechaza: refuses; da: lets the
# user), apt (falla: cannot install; bien), packages missing, foreign architectures.
while read -r caso usuario sudo apt faltan arquitecturas; do
  faltan=${faltan//,/ }
  if [ "$usuario" = root ] && ((!soy_root)); then
    echo "skipped $caso: it runs as root"
    continue
  fi
  if diff -u "tests/instalar/$caso" <(resultado "$usuario" "$sudo" "$apt" "$faltan" "${arquitecturas/-/}" \
        bash "$tmp/instalar.sh"); then
    echo "ok $caso"
  else
    echo "FAILED $caso" >&2
    fallados=$((fallados + 1))
  fi
done <<'EOF'
sin-sudo usuario ninguno bien file,zip i386
contrasena-sin-terminal usuario contrasena bien file i386
rechazado usuario rechaza bien file i386
apt-falla usuario da falla file i386
instala usuario da bien file,zip -
root-falta-uno root ninguno bien file i386
EOF

# The suite on a bare machine, its install failing: one FAIL line, the sentence whole, the whole list
# of packages, and the count.
suite=$tmp/suite
mkdir -p "$suite/tests"
cp tests/suite.sh tests/instalar.sh "$suite/tests"
chmod -R a+rwX "$suite"
if diff -u - <(resultado usuario ninguno bien todos - bash "$suite/tests/suite.sh" |
                 sed -E '3s/^(FAIL  instalar +) *[0-9]+ s /\1N s /') <<'EOF'; then
status: 1
--- standard output
FAIL  instalar                N s  whole log: build/suite/1-instalar.log
      sudo is not installed; run the suite as root, or install sudo and allow this user to use it.
      The packages missing: cmake ninja-build g++ libgtest-dev libgmock-dev googletest dpkg-dev devscripts file git zip unzip valgrind clang-14 libclang-rt-14-dev clang-tidy clang-format cppcheck g++-mingw-w64-i686 wine wine32:i386 lintian man-db stress-ng reprotest diffoscope-minimal
0 passed, 1 failed
--- standard error
--- log
dpkg --print-foreign-architectures (DEBIAN_FRONTEND=unset)
EOF
  echo "ok suite"
else
  echo "FAILED suite" >&2
  fallados=$((fallados + 1))
fi
((fallados == 0)) || exit 1
echo "summary: the install's cases and the suite after a failed install, outputs and logs byte for byte"
