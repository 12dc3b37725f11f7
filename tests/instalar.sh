#!/usr/bin/env bash
# Installs the Debian packages that the whole suite needs and that are missing (with sudo when not
# root): compilers, GoogleTest, MinGW-w64 and 32-bit Wine, the ARM cross compilers, the ARM systems'
# own C and C++ runtimes and qemu-user, the checkers, the package checkers, and the tools of the load
# and reproducibility steps. Without what they recommend, which would more than double the install:
# each package that a step uses is named here, its dependencies alone come along. When it cannot, it says in one sentence what to do,
# then lists the packages, and fails. With --avisos, it also says on file descriptor 3, in one line
# and before it starts, what it is about to install: the suite shows that line while this log
# takes the rest.
set -euo pipefail
avisos=0
[[ ${1-} != --avisos ]] || avisos=1

paquetes=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest dpkg-dev devscripts file git zip unzip
          valgrind clang-14 libclang-rt-14-dev clang-tidy clang-format cppcheck
          g++-mingw-w64-i686 wine wine32:i386
          g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user qemu-user-static
          libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64 libc6:armhf libstdc++6:armhf libgcc-s1:armhf
          lintian man-db stress-ng reprotest diffoscope-minimal locales-all)
faltan=()
estaban=()
for paquete in "${paquetes[@]}"; do
  if dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null | grep -q 'install ok installed'; then
    estaban+=("$paquete")
  else
    faltan+=("$paquete")
  fi
done
# The Windows build runs its tests under 32-bit Wine; the ARM .debs' dependencies are read from the
# ARM systems' own libraries.
extranjeras=$(dpkg --print-foreign-architectures)
arquitecturas=()
for arquitectura in i386 arm64 armhf; do
  grep -qx "$arquitectura" <<<"$extranjeras" || arquitecturas+=("$arquitectura")
done

if ((${#faltan[@]} == 0 && ${#arquitecturas[@]} == 0)); then
  echo "summary: all ${#paquetes[@]} packages needed were already installed"
  exit 0
fi

# What it is about to do, said once: on file descriptor 3 when asked; with "terminal", where sudo is
# about to ask, also on the terminal, unless file descriptor 3 is one already.
aviso="tests/instalar.sh: installing the Debian packages the suite needs: ${faltan[*]}"
if ((${#arquitecturas[@]})); then
  aviso="tests/instalar.sh: adding the architectures ${arquitecturas[*]}${faltan:+ and installing the Debian packages the suite needs: ${faltan[*]}}"
fi
avisado=0
avisar() {
  ((!avisado)) || return 0
  avisado=1
  if ((avisos)); then echo "$aviso" >&3; fi
  if [[ ${1-} == terminal ]] && ! { ((avisos)) && [ -t 3 ]; }; then echo "$aviso" >/dev/tty; fi
}

# The sentence first, whole on a line of its own: the list may be long.
no_puede() {
  echo "$1." >&2
  echo "The packages missing: ${faltan[*]}" >&2
  exit 1
}
como=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    no_puede "sudo is not installed; run the suite as root, or install sudo and allow this user to use it"
  # Its messages in English, the words matched below, whatever the user's language.
  if sudo_dice=$(LC_ALL=C sudo -n true 2>&1); then
    como=(sudo -n)
  elif [[ $sudo_dice != *"password is required"* ]]; then
    no_puede "sudo refused (${sudo_dice}); run the suite as root, or allow this user to use sudo"
  elif (exec </dev/tty) 2>/dev/null; then
    # sudo asks on the terminal, where this step's log does not go, so what it asks for is said there.
    avisar terminal
    sudo -v || no_puede "sudo refused; run the suite as root, or allow this user to use sudo"
    como=(sudo)
  else
    no_puede "sudo asks for a password and there is no terminal to ask on; run the suite as root, on a terminal, or where sudo needs no password"
  fi
fi

fallo_de_apt="apt failed (its messages are above); mend what they say and run the suite again"
avisar
for arquitectura in "${arquitecturas[@]}"; do
  "${como[@]}" dpkg --add-architecture "$arquitectura" || no_puede "$fallo_de_apt"
done
echo "installing: ${faltan[*]}"
"${como[@]}" apt-get update -qq || no_puede "$fallo_de_apt"
# sudo clears the environment, so the front end is set inside it.
"${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltan[@]}" || no_puede "$fallo_de_apt"
echo "summary: ${#paquetes[@]} packages needed, installed: ${faltan[*]}${estaban:+; already there: ${estaban[*]}}"
