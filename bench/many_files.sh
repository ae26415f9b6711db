#!/usr/bin/env bash
# Many small inputs in one run against one process an input: 10 000 task
# files of 10 numbers and 10 patterns each (seeded), answered
#   - by one queries process (xargs hands it all the files), its outputs
#     new; again with its outputs there and -f, which leaves each as it is
#     where its answers are the same (a warm run); and with the default
#     thread count, outputs new,
#   - by one queries process a file, two at a time (xargs -n 1 -P 2),
#   - and, for the work of the answers alone, as one file of the same
#     10 000 test cases.
# Prints the median wall time of each (5 runs; 3 for a process a file),
# the time a file costs beyond its answers' work, and the speedup.
# Usage: many_files.sh QUERIES WORK_DIR
set -euo pipefail
queries=$1
work=$2
files=10000
mkdir -p "$work"
cd "$work"
if [[ ! -f all.in ]]; then
  rm -rf tasks && mkdir tasks
  awk -v files=$files 'BEGIN {
    srand(7)
    for (f = 0; f < files; ++f) {
      name = sprintf("tasks/%05d.in", f)
      text = "10 10\n"
      for (i = 0; i < 10; ++i) text = text int(rand() * 1e9) " "
      text = text "\n"
      for (i = 0; i < 10; ++i) {
        p = ""
        for (j = 1 + int(rand() * 9); j > 0; --j) p = p (rand() < 0.3 ? "?" : int(rand() * 10))
        text = text p " "
      }
      printf "%s\n", text > name
      close(name)
    }
  }'
  cat tasks/*.in >all.in
fi

# The median of the wall times of `runs` runs of a shell command, in
# seconds; `before` runs untimed ahead of each.
median() {
  local runs=$1 before=$2 command=$3 times=()
  for ((r = 0; r < runs; ++r)); do
    eval "$before"
    local begin end
    begin=$(date +%s.%N)
    eval "$command"
    end=$(date +%s.%N)
    times+=("$(awk -v b="$begin" -v e="$end" 'BEGIN { print e - b }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { printf "%.4f", t[int((NR + 1) / 2)] }'
}

all='find tasks -name "*.in" -print0 | xargs -0 "$queries" --threads=1'
threads='find tasks -name "*.in" -print0 | xargs -0 "$queries"'
one='find tasks -name "*.in" -print0 | xargs -0 -n 1 -P 2 "$queries" --threads=1'
work_only=$(median 5 : '"$queries" --threads=1 -o /dev/null all.in')
fresh=$(median 5 'rm -f tasks/*.out' "$all")
warm=$(median 5 : "$all -f")
default=$(median 5 'rm -f tasks/*.out' "$threads")
cat tasks/*.out | cmp -s - <("$queries" --threads=1 -o - all.in) || {
  echo "the files' answers differ from those of their concatenation" >&2
  exit 1
}
apart=$(median 3 'rm -f tasks/*.out' "$one")
us() { awk -v t="$1" -v w="$work_only" -v n=$files 'BEGIN { printf "%.1f", (t - w) * 1e6 / n }'; }
printf '%s\n' \
  "many files: $files inputs of 10 numbers and 10 patterns, wall seconds (medians)" \
  "  one file of all the test cases (the answers' work): $work_only" \
  "  one process, outputs new:       $fresh  ($(us "$fresh") us a file beyond the work)" \
  "  one process, outputs there, -f: $warm  ($(us "$warm") us a file beyond the work)" \
  "  one process, default threads:   $default  ($(us "$default") us a file beyond the work)" \
  "  one process a file, xargs -P 2: $apart  ($(awk -v a="$apart" -v f="$fresh" 'BEGIN { printf "%.1f", a / f }') times one process's time)"
