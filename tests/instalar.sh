#!/usr/bin/env bash
# Installs the Debian packages that the whole suite needs and that are missing (with sudo when not
# root): compilers, GoogleTest, MinGW-w64 and 32-bit Wine, the checkers, and the package checkers.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The Windows build runs its tests under 32-bit Wine.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi

paquetes=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest dpkg-dev devscripts zip unzip
          valgrind clang-14 libclang-rt-14-dev clang-tidy clang-format cppcheck
          g++-mingw-w64-i686 wine wine32:i386
          lintian man-db)
faltan=()
for paquete in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$paquete")
done
if ((${#faltan[@]})); then
  echo "installing: ${faltan[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${faltan[@]}"
fi
echo "summary: ${#paquetes[@]} packages needed${faltan:+, installed: ${faltan[*]}}"
