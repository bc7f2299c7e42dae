#!/usr/bin/env bash
# Runs every libFuzzer target of build/fuzz (scripts/build.sh fuzz) for SECONDS each, one after the
# other, each on all cores (libFuzzer's fork mode), and writes a summary table.
#
#   scripts/fuzz.sh 60                   every target, one minute each
#   scripts/fuzz.sh 20 fuzz_obj fuzz_mtl  only these
#   FUZZ_UNTIL_EXECS=1000000 scripts/fuzz.sh 120
#                                        rounds of two minutes per target until it has run a million
#                                        inputs in all, or FUZZ_MAX_SECONDS (default 1800) have passed
#
# Each target runs with its options from build/fuzz/fuzz/<target>.options (max_len, malloc and RSS
# caps, timeout), its working corpus in build/fuzz/fuzz-work/<target>/corpus (kept between runs),
# seeded from the baked corpus and fuzz/seeds/<target>/. Crashes, leaks and out-of-memory inputs are
# copied into fuzz/reproducers/<target>/, where the test build replays them from then on; timeouts
# stay in the work folder and are listed. Summary: build/fuzz/fuzz-summary.md (also printed).
set -euo pipefail
source "$(dirname "$0")/env.sh"

seconds="${1:?usage: $0 SECONDS [target...]}"
shift
build="$repo_root/build/fuzz"
work="$build/fuzz-work"
summary="$build/fuzz-summary.md"
workers="${FUZZ_WORKERS:-$jobs}"
until_execs="${FUZZ_UNTIL_EXECS:-0}"
max_seconds="${FUZZ_MAX_SECONDS:-1800}"

if (($# > 0)); then
  targets=("$@")
else
  targets=()
  for options in "$build"/fuzz/fuzz_*.options; do
    targets+=("$(basename "$options" .options)")
  done
fi
((${#targets[@]} > 0)) || { echo "no fuzz targets in $build: run scripts/build.sh fuzz" >&2; exit 1; }

symbolizer="$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)"
[[ -n "$symbolizer" ]] && export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$symbolizer}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

{
  echo "| target | executions | coverage | features | corpus | crashes | timeouts | OOMs | new reproducers |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---|"
} >"$summary"

for target in "${targets[@]}"; do
  program="$build/bin/$target"
  [[ -x "$program" ]] || { echo "missing $program" >&2; exit 1; }
  mapfile -t options_file <"$build/fuzz/$target.options"
  read -r -a flags <<<"${options_file[0]}"
  seed_dirs=()
  for dir in "${options_file[@]:1}"; do [[ -d "$dir" ]] && seed_dirs+=("$dir"); done
  dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  log="$dir/fuzz.log"
  execs=0 ooms=0 timeouts=0 crashes=0 spent=0 rounds=0
  while :; do
    echo "== $target: ${seconds}s on $workers workers (${execs} executions so far)"
    # Fork mode keeps going after a crash, so one bad input does not end the run.
    (cd "$dir" && "$program" "${flags[@]}" -fork="$workers" -ignore_crashes=1 -ignore_ooms=1 \
      -ignore_timeouts=1 -max_total_time="$seconds" -artifact_prefix="$dir/artifacts/" \
      -print_final_stats=1 "$dir/corpus" "${seed_dirs[@]}" >"$log" 2>&1) || true

    # Fork mode's status lines: "#N: cov: C ft: F corp: K exec/s E oom/timeout/crash: O/T/X time: ..."
    last="$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)"
    round_execs="$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")"
    cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")"
    ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")"
    read -r o t c < <(sed -nE 's#.*oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+).*#\1 \2 \3#p' <<<"$last") || true
    execs=$((execs + ${round_execs:-0})) ooms=$((ooms + ${o:-0}))
    timeouts=$((timeouts + ${t:-0})) crashes=$((crashes + ${c:-0}))
    spent=$((spent + seconds)) rounds=$((rounds + 1))
    ((execs < until_execs && spent < max_seconds && ${round_execs:-0} > 0)) || break
  done
  corp="$(find "$dir/corpus" -type f | wc -l)"

  new=()
  dest="$repo_root/fuzz/reproducers/$target"
  for artifact in "$dir"/artifacts/crash-* "$dir"/artifacts/leak-* "$dir"/artifacts/oom-*; do
    [[ -f "$artifact" ]] || continue
    mkdir -p "$dest"
    name="$(basename "$artifact")"
    if [[ ! -f "$dest/$name" ]]; then
      cp "$artifact" "$dest/$name"
      new+=("$name")
    fi
  done
  for artifact in "$dir"/artifacts/timeout-*; do
    [[ -f "$artifact" ]] && new+=("(timeout kept in $dir/artifacts)") && break
  done
  echo "| $target | $execs in ${spent}s | ${cov:-?} | ${ft:-?} | $corp | ${crashes:-?} | ${timeouts:-?} | ${ooms:-?} | ${new[*]:-} |" >>"$summary"
done

cat "$summary"
