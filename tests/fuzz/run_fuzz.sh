#!/usr/bin/env bash
# Fuzzes every reader and every analysis: quarzel_mutate makes each case from the bundled inputs
# (data/, setting/, tests/fixtures/) and from the files that runs of bundled models leave in
# log/, and quarzel runs it in batch in a folder of its own (quarzel_read_files reads a damaged
# result, displacement or history file as the window would). A crash, a sanitizer report, an
# exit status other than 0 or 1, a run that outlives the time limit, a summary whose status
# disagrees with the exit status, a run that succeeded but left a file its own reader refuses
# or one holding a NaN or an infinity, and a reader that took such a number, are findings: the
# inputs, console and command are kept under the findings folder, and the script exits with 1.
#
#   bash tests/fuzz/run_fuzz.sh [--build DIR] [--runs N | --minutes M] [--seed S] [--jobs J]
#                               [--findings DIR] [--timeout SECONDS]
#
# Against the sanitizer build (bash scripts/build_sanitized) for 30 minutes on two cores:
#   bash tests/fuzz/run_fuzz.sh --build build-sanitize --minutes 30 --jobs 2 --timeout 180 --seed "$RANDOM"
# (the sanitizer build runs several times slower: a large damaged model can need minutes)
# Case K of seed S is always the same input: rerun one with
#   build/tests/fuzz/quarzel_mutate . /tmp/case $((S * 1000003 + K)) [RESULTS_DIR]
# (RESULTS_DIR: a folder where the four seed runs below have left their log/).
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
reader=$build/tests/fuzz/quarzel_read_files
for tool in "$quarzel" "$mutate" "$reader"; do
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

# The files the readers are fuzzed from: what runs of four bundled models leave in log/.
results_seed="$scratch/results"
mkdir -p "$results_seed/setting"
ln -s "$source_dir/data" "$results_seed/data"
cp "$source_dir/setting/setting.txt" "$results_seed/setting/"
for run in "static data/cantilever.txt" "eigen-subspace data/cantilever_eigen.txt" \
           "nonlinear data/axial_bar.txt" "explicit data/block_drop.txt"; do
  # shellcheck disable=SC2086
  (cd "$results_seed" && "$quarzel" --batch $run >/dev/null 2>&1) ||
    echo "run_fuzz: the seed run $run failed; its files are not fuzzed" >&2
done

# The reader of a file a run left in log/ (result, disp, history).
reader_of() {
  case "$1" in
    log/result_*) echo result ;;
    log/disp_*) echo disp ;;
    log/history_*.csv) echo history ;;
  esac
}

# Why the files a successful run left are unsound: one its own reader refuses or that holds a
# number that is not finite; nothing when they are sound.
unsound_files() {
  local work=$1 model=$2 file kind status
  for file in "$work"/log/result_* "$work"/log/disp_* "$work"/log/history_*.csv; do
    [ -f "$file" ] || continue
    file=${file#"$work/"}
    kind=$(reader_of "$file")
    (cd "$work" && exec timeout -k 5 "$limit" "$reader" "$kind" "$model" "$file" >>reread.txt 2>&1)
    status=$?
    if [ $status -eq 1 ]; then echo "its reader refuses $file"; return; fi
    if [ $status -eq 3 ]; then echo "a NaN or infinity in $file"; return; fi
    if [ $status -ne 0 ]; then echo "reading $file back: exit status $status"; return; fi
  done
}

# The summary's status and exit status against the process's.
summary_disagrees() {
  local work=$1 status=$2
  [ -f "$work/run.json" ] || { echo "no summary"; return; }
  python3 - "$work/run.json" "$status" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
code = int(sys.argv[2])
if s.get("exit_status") != code or (s.get("status") == "success") != (code == 0):
    print("summary says %s (exit_status %s) for exit status %d" % (s.get("status"), s.get("exit_status"), code))
PY
}

# Runs case k; prints nothing when it passed, else "finding <k> <why>".
run_case() {
  local k=$1 case_seed=$((seed * 1000003 + k)) work="$scratch/case$k" why=""
  mkdir -p "$work"
  local plan analysis model input options status command
  plan=$("$mutate" "$source_dir" "$work" "$case_seed" "$results_seed") || { echo "finding $k mutator failed"; return; }
  read -r analysis model input options <<<"$plan"
  if [ "${analysis#read-}" != "$analysis" ]; then
    command="quarzel_read_files ${analysis#read-} $model $input"
    (cd "$work" && exec timeout -k 5 "$limit" "$reader" "${analysis#read-}" "$model" "$input" >console.txt 2>&1)
  else
    command="quarzel --batch $analysis $model --summary run.json $options"
    # shellcheck disable=SC2086
    (cd "$work" && exec timeout -k 5 "$limit" "$quarzel" --batch "$analysis" "$model" --summary run.json $options >console.txt 2>&1)
  fi
  status=$?
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    why="no end within ${limit} s"
  elif [ $status -eq 3 ] && [ "${analysis#read-}" != "$analysis" ]; then
    why="the reader took a NaN or an infinity"
  elif [ $status -gt 1 ]; then
    why="exit status $status"
  elif grep -qE "AddressSanitizer|LeakSanitizer|runtime error:" "$work/console.txt"; then
    why="sanitizer report"
  elif [ "${analysis#read-}" = "$analysis" ]; then
    why=$(summary_disagrees "$work" $status)
    [ -z "$why" ] && [ $status -eq 0 ] && why=$(unsound_files "$work" "$model")
  fi
  if [ -n "$why" ]; then
    local keep="$findings/seed${seed}_case$k" extra
    mkdir -p "$keep"
    cp "$work/$input" "$keep/" 2>/dev/null
    for extra in "$work/setting/setting.txt" "$work/${model%.txt}.ana"; do
      [ -f "$extra" ] && [ ! -L "$extra" ] && cp "$extra" "$keep/"
    done
    cp "$work/console.txt" "$keep/"
    [ -f "$work/reread.txt" ] && cp "$work/reread.txt" "$keep/"
    echo "$command   # $input replaced; mutator seed $case_seed; $why" >"$keep/command.txt"
    echo "finding $k $why ($analysis $model, $input)"
  fi
  rm -rf "$work"
}

start=$(date +%s)
deadline=""
[ -n "$minutes" ] && deadline=$((start + minutes * 60))
results="$scratch/findings.txt"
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
