#!/usr/bin/env bash
# The bash completion of each program (completion/PROGRAM): its options
# after '-', folders after -C and --directory, thread counts after
# --threads=, whether bash splits "--opt=value" at '=' or not.
# Usage: completion_test.sh COMPLETION_FOLDER
set -u
folder=$1
failed=0

# What the program's completion offers for the words given, the last being
# completed; one answer a line.
offers() {
  local program=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_$program"
  printf '%s\n' "${COMPREPLY[@]}"
}

expect() {
  if [[ $2 != "$3" ]]; then
    printf 'after "%s": offered [%s], expected [%s]\n' "$1" "$2" "$3"
    failed=1
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub "some folder"
touch subfile
for p in queries korvane umbrix; do
  # shellcheck source=/dev/null
  source "$folder/$p"
  [[ $(complete -p "$p") == "complete -F _$p $p" ]] || { echo "$p: no completion"; failed=1; }
  expect "$p --he" "$(offers "$p" "$p" --he)" --help
  expect "$p --dir" "$(offers "$p" "$p" --dir)" --directory=
  expect "$p -" "$(offers "$p" "$p" - | head -1)" -C
  expect "$p -C s" "$(offers "$p" "$p" -C s)" $'some folder\nsub'
  expect "$p --directory s" "$(offers "$p" "$p" --directory s)" $'some folder\nsub'
  expect "$p --directory= su" "$(offers "$p" "$p" --directory = su)" sub
  expect "$p --directory=su" "$(offers "$p" "$p" --directory=su)" --directory=sub
  expect "$p x" "$(offers "$p" "$p" x)" ""  # no operands
done
expect "queries --th" "$(offers queries queries --th)" --threads=
expect "queries --threads= 0" "$(offers queries queries --threads = 0)" 0
expect "queries --threads=0" "$(offers queries queries --threads=0)" --threads=0
expect "korvane --th" "$(offers korvane korvane --th)" ""
((failed == 0)) && echo "every completion as expected"
exit "$failed"
