#!/usr/bin/env bash
# The install step's cases, with stand-ins for sudo, dpkg, dpkg-query and apt-get that log how they
# were called (and the front end apt was given): each case's exit status, standard output, standard
# error and log compared whole with tests/instalar/<case>. Then the suite: when the install fails,
# it says only that; its plan; and run whole with its steps stood in for, what it prints. Run by
# root, the cases for a user run as another user, with no terminal.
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
for programa in bash env grep id true cat cp mkdir rm dirname awk sed wc cut paste tail mktemp chmod sleep stty touch; do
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

# resultado USER SUDO APT FALTAN ARQUITECTURAS COMMAND...: the case's status, outputs and log; the
# install's notices (file descriptor 3) go to the log, in their order among the stand-ins' calls.
# What entorno holds is added to the environment.
entorno=()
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
      "APT=$apt" "SUDO=$sudo" "${entorno[@]}" "${como[@]}" "$@" </dev/null >"$tmp/salida" 2>"$tmp/errores" \
      3>>"$registro" || estado=$?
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
  arquitecturas=${arquitecturas//,/$'\n'}
  if [ "$usuario" = root ] && ((!soy_root)); then
    echo "skipped $caso: it runs as root"
    continue
  fi
  if diff -u "tests/instalar/$caso" <(resultado "$usuario" "$sudo" "$apt" "$faltan" "${arquitecturas/-/}" \
        bash "$tmp/instalar.sh" --avisos); then
    echo "ok $caso"
  else
    echo "FAILED $caso" >&2
    fallados=$((fallados + 1))
  fi
done <<'EOF'
sin-sudo usuario ninguno bien file,zip i386,arm64,armhf
contrasena-sin-terminal usuario contrasena bien file i386,arm64,armhf
rechazado usuario rechaza bien file i386,arm64,armhf
apt-falla usuario da falla file i386,arm64,armhf
instala usuario da bien file,zip -
root-falta-uno root ninguno bien file i386,arm64,armhf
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
      The packages missing: cmake ninja-build g++ libgtest-dev libgmock-dev googletest dpkg-dev devscripts file git zip unzip valgrind clang-14 libclang-rt-14-dev clang-tidy clang-format cppcheck g++-mingw-w64-i686 wine wine32:i386 g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user qemu-user-static libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64 libc6:armhf libstdc++6:armhf libgcc-s1:armhf lintian man-db stress-ng reprotest diffoscope-minimal locales-all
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
# The suite's plan: each step, in the order their lines are printed, and the steps it comes after.
if diff -u - <(bash "$suite/tests/suite.sh" --plan) <<'EOF'; then
instalar-casos
default
sin-gtest
windows-x86
arm64
armhf
reproducible
estres after default windows-x86 arm64 armhf sanitizadores reproducible
sanitizadores
memcheck
fuzz
analisis
paquete-linux after estres
paquete-linux-arm64 after arm64
paquete-linux-armhf after armhf
paquete-windows-x86 after estres
paquetes after paquete-linux paquete-linux-arm64 paquete-linux-armhf paquete-windows-x86
EOF
  echo "ok plan"
else
  echo "FAILED plan" >&2
  fallados=$((fallados + 1))
fi

# The suite whole, with stand-ins for cmake and every step's script that each write a summary, but
# memcheck's, which fails with a long log: every step's line in order, memcheck's excerpt (25 lines
# from the failure, and the log's last lines), the count and the status; and that the run left
# nothing in the temporary folder it was given. The seconds are masked.
pasos=$tmp/pasos
mkdir -p "$pasos/tests" "$tmp/externo"
chmod 777 "$tmp/externo"
cp tests/suite.sh "$pasos/tests"
for guion in instalar instalar-casos sin-gtest estres analisis paquetes reproducible; do
  printf '#!/usr/bin/env bash\necho "summary: %s ran"\n' "$guion" >"$pasos/tests/$guion.sh"
done
chmod -R a+rwX "$pasos"
ln -s "$(type -P nproc)" "$bin"
cat >"$bin/cmake" <<'EOF'
#!/usr/bin/env bash
# cmake --workflow --preset NAME --fresh; a temporary file left, as a test may leave one.
[ "$1 $2 $4" = "--workflow --preset --fresh" ] || exit 2
touch "$TMPDIR/de-$3"
if [ "$3" != memcheck ]; then
  echo "summary: the $3 workflow ran"
  exit 0
fi
echo "building"
echo "FAILED: memcheck"
for ((linea = 1; linea <= 40; ++linea)); do echo "line $linea after the failure"; done
exit 1
EOF
chmod 755 "$bin/cmake"
entorno=("TMPDIR=$tmp/externo")
if diff -u - <(resultado usuario ninguno bien "" - bash "$pasos/tests/suite.sh" |
                 sed -E 's/^((ok|FAIL) +[^ ]+ +) *[0-9]+ s /\1N s /'
               echo "--- left in the temporary folder"
               ls -A "$tmp/externo") <<'EOF'; then
status: 1
--- standard output
ok    instalar                N s  instalar ran
ok    instalar-casos          N s  instalar-casos ran
ok    default                 N s  the default workflow ran
ok    sin-gtest               N s  sin-gtest ran
ok    windows-x86             N s  the windows-x86 workflow ran
ok    arm64                   N s  the arm64 workflow ran
ok    armhf                   N s  the armhf workflow ran
ok    reproducible            N s  reproducible ran
ok    estres                  N s  estres ran
ok    sanitizadores           N s  the sanitizadores workflow ran
FAIL  memcheck                N s  whole log: build/suite/11-memcheck.log
      FAILED: memcheck
      line 1 after the failure
      line 2 after the failure
      line 3 after the failure
      line 4 after the failure
      line 5 after the failure
      line 6 after the failure
      line 7 after the failure
      line 8 after the failure
      line 9 after the failure
      line 10 after the failure
      line 11 after the failure
      line 12 after the failure
      line 13 after the failure
      line 14 after the failure
      line 15 after the failure
      line 16 after the failure
      line 17 after the failure
      line 18 after the failure
      line 19 after the failure
      line 20 after the failure
      line 21 after the failure
      line 22 after the failure
      line 23 after the failure
      line 24 after the failure
      ...
      line 33 after the failure
      line 34 after the failure
      line 35 after the failure
      line 36 after the failure
      line 37 after the failure
      line 38 after the failure
      line 39 after the failure
      line 40 after the failure
ok    fuzz                    N s  the fuzz workflow ran
ok    analisis                N s  analisis ran
ok    paquete-linux           N s  the paquete-linux workflow ran
ok    paquete-linux-arm64     N s  the paquete-linux-arm64 workflow ran
ok    paquete-linux-armhf     N s  the paquete-linux-armhf workflow ran
ok    paquete-windows-x86     N s  the paquete-windows-x86 workflow ran
ok    paquetes                N s  paquetes ran
17 passed, 1 failed
--- standard error
--- log
--- left in the temporary folder
EOF
  echo "ok suite, its steps stood in for"
else
  echo "FAILED suite, its steps stood in for" >&2
  fallados=$((fallados + 1))
fi

# The suite while its steps run, with stand-ins for the install and two steps, two at a time, a tick
# every tenth of a second: on a terminal 30 columns wide (script(1)'s), and elsewhere. Each stand-in
# ends only once the screen has shown what it waits for: the install once it is seen running (where
# the screen is no terminal), analisis once both steps are, sin-gtest once it runs alone; or, in the
# interrupted run, sin-gtest ends the suite by its id once both are seen running. Compared whole with
# tests/instalar/suite-<case>: the screen, the seconds masked, CR and ESC shown as \r and \e, each
# redraw on a line of its own and a redraw that repeats the one before shown once; what the run left
# in the temporary folder it was given.
marcha=$tmp/marcha
mkdir -p "$marcha/tests"
cp tests/suite.sh "$marcha/tests"
cat >"$marcha/hasta.sh" <<'FIN'
# hasta REGEX: waits until the suite's screen (PANTALLA) has shown a line that REGEX matches whole.
for ((vez = 0; vez < 600; ++vez)); do
  tr '\r' '\n' <"$PANTALLA" | sed 's/^\x1b\[K//' | grep -Eqx "$1" && exit 0
  sleep 0.05
done
echo "never shown: $1" >&2
exit 1
FIN
cat >"$marcha/tests/instalar.sh" <<'FIN'
[ "$1" != --avisos ] || echo "tests/instalar.sh: installing what it would" >&3
[ "$CASO" != sin-terminal ] || bash "$MARCHA/hasta.sh" 'running: instalar [0-9]+ s'
echo "summary: instalar ran"
FIN
cat >"$marcha/tests/analisis.sh" <<'FIN'
touch "$TMPDIR/de-analisis"
# Interrupted, the suite must end it: a step that ended first would be one line more, however busy the machine.
if [ "$CASO" = interrumpida ]; then
  echo $$ >"$MARCHA/en-marcha.analisis"
  exec sleep infinity
fi
bash "$MARCHA/hasta.sh" 'running: sin-gtest [0-9]+ s, ana.*'
case $TMPDIR in "$EXTERNO"/?*) donde=in ;; *) donde=outside ;; esac
echo "summary: analisis ran, its temporary files $donde a folder of the run's"
FIN
cat >"$marcha/tests/sin-gtest.sh" <<'FIN'
touch "$TMPDIR/de-sin-gtest"
if [ "$CASO" = interrumpida ]; then
  bash "$MARCHA/hasta.sh" 'running: sin-gtest [0-9]+ s, ana.*'
  echo $$ >"$MARCHA/en-marcha.sin-gtest"
  kill -TERM "$(cat "$MARCHA/suite.pid")"
  exec sleep infinity
fi
bash "$MARCHA/hasta.sh" 'running: sin-gtest [0-9]+ s'
echo "summary: sin-gtest ran"
FIN
chmod -R a+rwX "$marcha"
for programa in tr script; do ln -s "$(type -P "$programa")" "$bin"; done
# seguir MARCHA: the steps whose stand-ins, waiting to be ended, outlived the suite by a moment; each
# is ended then.
seguir() {
  local en_marcha paso vez
  for en_marcha in "$1"/en-marcha.*; do
    [ -e "$en_marcha" ] || continue
    paso=$(cat "$en_marcha")
    for ((vez = 0; vez < 100; ++vez)); do
      kill -0 "$paso" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$paso" 2>/dev/null; then
      echo "${en_marcha##*.}"
      kill "$paso"
    fi
    rm -f "$en_marcha"
  done
}
while read -r caso pantalla; do
  entorno=(SUITE_SIMULTANEOS=2 SUITE_INTERVALO=0.1 "PANTALLA=$tmp/salida" "CASO=$caso" "MARCHA=$marcha"
           "TMPDIR=$tmp/externo" "EXTERNO=$tmp/externo")
  suite="echo \$\$ >$marcha/suite.pid && exec bash $marcha/tests/suite.sh sin-gtest analisis"
  orden=(bash -c "$suite")
  if [ "$pantalla" = terminal ]; then orden=(script -qec "stty cols 30 && $suite" /dev/null); fi
  if diff -u "tests/instalar/suite-$caso" <(
       resultado usuario ninguno bien "" - "${orden[@]}" |
         sed -E 's/\r$//; s/\r\x1b\[K/\\r\\e[K/g; s/(.)\\r\\e\[K/\1\n\\r\\e[K/g; s/[0-9]+ s\b/N s/g' | uniq
       echo "--- left in the temporary folder"
       ls -A "$tmp/externo"
       echo "--- its steps left running"
       seguir "$marcha"); then
    echo "ok suite $caso"
  else
    echo "FAILED suite $caso" >&2
    fallados=$((fallados + 1))
  fi
  rm -rf "${tmp:?}/externo/"*
done <<'FIN'
sin-terminal plano
en-terminal terminal
interrumpida terminal
FIN
entorno=()

((fallados == 0)) || exit 1
echo "summary: the install's cases, the suite after a failed install, its plan, and its run with stand-ins: outputs and logs byte for byte"
