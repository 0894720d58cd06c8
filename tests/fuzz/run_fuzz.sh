#!/usr/bin/env bash
# Fuzzes every reader and the analyses: quarzel_mutate makes each case from the bundled inputs
# (data/, setting/, tests/fixtures/) and quarzel runs it in batch in a folder of its own. A crash,
# a sanitizer report, an exit status other than 0 or 1, a run that outlives the time limit, or a
# NaN in the result file of a run that succeeded is a finding: its input, console and command
# are kept under the findings folder, and the script exits with 1.
#
#   bash tests/fuzz/run_fuzz.sh [--build DIR] [--runs N | --minutes M] [--seed S] [--jobs J]
#                               [--findings DIR] [--timeout SECONDS]
#
# Against the sanitizer build (bash scripts/build_sanitized) for 30 minutes on two cores:
#   bash tests/fuzz/run_fuzz.sh --build build-sanitize --minutes 30 --jobs 2 --seed "$RANDOM"
# Case K of seed S is always the same input: rerun one with
#   build/tests/fuzz/quarzel_mutate . /tmp/case $((S * 1000003 + K))
set -uo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=build runs=200 minutes="" seed=1 jobs=2 findings="" limit=60
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --minutes) minutes=$2; runs=""; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --findings) findings=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    *) echo "run_fuzz: unknown option $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
findings=${findings:-$build/fuzz-findings}
quarzel=$build/quarzel
mutate=$build/tests/fuzz/quarzel_mutate
for tool in "$quarzel" "$mutate"; do
  [ -x "$tool" ] || { echo "run_fuzz: $tool is not built" >&2; exit 2; }
done
mkdir -p "$findings"
scratch=$(mktemp -d -t quarzel-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# Sanitizer reports get exit statuses of their own (1 is the program's failure status). A huge
# allocation fails as in a release build, with std::bad_alloc, instead of ending the process.
export ASAN_OPTIONS="exitcode=99:detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=4096:hard_rss_limit_mb=6000"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=98:print_stacktrace=1"
export LSAN_OPTIONS="exitcode=97:suppressions=$source_dir/tests/lsan_system_libs.supp"
export OMP_NUM_THREADS=1

# Runs case k; prints nothing when it passed, else "finding <k> <why>".
run_case() {
  local k=$1 case_seed=$((seed * 1000003 + k)) work="$scratch/case$k" why=""
  mkdir -p "$work"
  local plan analysis model input status
  plan=$("$mutate" "$source_dir" "$work" "$case_seed") || { echo "finding $k mutator failed"; return; }
  read -r analysis model input <<<"$plan"
  (cd "$work" && exec timeout -k 5 "$limit" "$quarzel" --batch "$analysis" "$model" >console.txt 2>&1)
  status=$?
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    why="no end within ${limit} s"
  elif [ $status -gt 1 ]; then
    why="exit status $status"
  elif grep -qE "AddressSanitizer|LeakSanitizer|runtime error:" "$work/console.txt"; then
    why="sanitizer report"
  elif [ $status -eq 0 ] && cat "$work"/log/result_* 2>/dev/null | grep -qiE '(^|[^a-z])-?nan([^a-z]|$)'; then
    why="NaN in the result file"
  fi
  if [ -n "$why" ]; then
    local keep="$findings/seed${seed}_case$k"
    mkdir -p "$keep"
    cp "$work/$input" "$keep/" 2>/dev/null
    cp "$work/console.txt" "$keep/"
    echo "quarzel --batch $analysis $model   # $input replaced; mutator seed $case_seed; $why" >"$keep/command.txt"
    echo "finding $k $why ($analysis $model, $input)"
  fi
  rm -rf "$work"
}

start=$(date +%s)
deadline=""
[ -n "$minutes" ] && deadline=$((start + minutes * 60))
results="$scratch/results"
: >"$results"
k=0
while :; do
  if [ -n "$runs" ] && [ $k -ge "$runs" ]; then break; fi
  if [ -n "$deadline" ] && [ "$(date +%s)" -ge "$deadline" ]; then break; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_case $k >>"$results" &
  k=$((k + 1))
done
wait
count=$(grep -c '^finding' "$results")
cat "$results"
echo "run_fuzz: $k cases (seed $seed) in $(($(date +%s) - start)) s, $count findings${count:+ (kept in $findings)}"
[ "$count" -eq 0 ]
