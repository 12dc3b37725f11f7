# Sourced by the scripts that build a copy of the project: copiar ORIGEN COPIA copies the project in
# ORIGEN as it is, changes not committed included. In a git checkout the copy is a git repository
# whose HEAD is ORIGEN's commit, so that it takes its time stamp from the same commit, with HEAD's
# files and those git would list, committed or not. ORIGEN may be another user's (root running a
# script on a user's clone): it is read, never run.
copiar() {
  local origen=$1 copia=$2
  mkdir -p "$copia"
  if git -C "$origen" -c safe.directory="$origen" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$copia" init -q
    git -C "$copia" -c safe.directory="$origen" fetch -q --depth=1 "$origen" HEAD
    git -C "$copia" update-ref HEAD FETCH_HEAD
    git -C "$origen" -c safe.directory="$origen" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' archivo; do
        if [ -e "$origen/$archivo" ] || [ -L "$origen/$archivo" ]; then printf '%s\0' "$archivo"; fi
      done |
      tar -C "$origen" --null --files-from=- -cf - | tar -C "$copia" -xf -
  else
    tar -C "$origen" --exclude=./build -cf - . | tar -C "$copia" -xf -
  fi
}
