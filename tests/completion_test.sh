#!/usr/bin/env bash
# The bash completion of each program (completion/PROGRAM): its options
# after '-', folders after -C and --directory, files after -o and as
# operands (the inputs, not the outputs), suffixes after -S, thread counts
# after --threads=, whether bash splits
# "--opt=value" at '=' or not, right after the '=' too.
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
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort  # bash shows them sorted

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
touch subfile in.in other.out other.got other.ans
for p in queries korvane umbrix; do
  # shellcheck source=/dev/null
  source "$folder/$p"
  [[ $(complete -p "$p") == "complete -F _$p $p" ]] || { echo "$p: no completion"; failed=1; }
  expect "$p --he" "$(offers "$p" "$p" --he)" --help
  expect "$p --dir" "$(offers "$p" "$p" --dir)" --directory=
  expect "$p -" "$(offers "$p" "$p" - | grep -x -e -C)" -C
  expect "$p -C s" "$(offers "$p" "$p" -C s)" $'some folder\nsub'
  expect "$p --directory s" "$(offers "$p" "$p" --directory s)" $'some folder\nsub'
  expect "$p --directory= su" "$(offers "$p" "$p" --directory = su)" sub
  expect "$p --directory=su" "$(offers "$p" "$p" --directory=su)" --directory=sub
  # Right after '=', as an interactive bash asks when it splits there.
  expect "$p --directory=" "$(offers "$p" "$p" --directory =)" $'some folder\nsub'
  expect "$p --output=" "$(offers "$p" "$p" --output =)" $'in.in\nother.ans\nother.got\nother.out\nsome folder\nsub\nsubfile'
  # Files after -o and as operands.
  expect "$p -o s" "$(offers "$p" "$p" -o s)" $'some folder\nsub\nsubfile'
  expect "$p --output=su" "$(offers "$p" "$p" --output=su)" $'--output=sub\n--output=subfile'
  expect "$p s" "$(offers "$p" "$p" s)" $'some folder\nsub\nsubfile'
  # As operands, the inputs where there are some, and never the outputs of
  # the suffix in use.
  expect "$p " "$(offers "$p" "$p" "")" $'in.in\nsome folder\nsub'
  expect "$p o" "$(offers "$p" "$p" o)" $'other.ans\nother.got'
  expect "$p -S .got o" "$(offers "$p" "$p" -S .got o)" $'other.ans\nother.out'
  expect "$p --suffix=.ans o" "$(offers "$p" "$p" --suffix=.ans o)" $'other.got\nother.out'
  expect "$p -S " "$(offers "$p" "$p" -S "")" $'.ans\n.got\n.out'
  expect "$p --output-dir=" "$(offers "$p" "$p" --output-dir =)" $'some folder\nsub'
  expect "$p --fo" "$(offers "$p" "$p" --fo)" --force
  expect "$p --ch" "$(offers "$p" "$p" --ch)" --check
  expect "$p --st" "$(offers "$p" "$p" --st)" --strict
done
expect "queries --th" "$(offers queries queries --th)" --threads=
expect "queries --threads= 0" "$(offers queries queries --threads = 0)" 0
expect "queries --threads=" "$(offers queries queries --threads = | head -2)" $'0\n1'
expect "queries --threads=0" "$(offers queries queries --threads=0)" --threads=0
expect "korvane --th" "$(offers korvane korvane --th)" ""
((failed == 0)) && echo "every completion as expected"
exit "$failed"
