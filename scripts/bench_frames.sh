#!/usr/bin/env bash
# Frame-rate benchmark of the whole frame: every demo mountain drawn at 1280 x 720 along the same
# scripted run (a fixed time step, the same touches), headless under the offscreen video driver and
# Mesa's software renderer, with 8 and with 2 renderer threads (LP_NUM_THREADS). For each it prints
# the frame statistics of the game's --frame-stats (frames drawn, median and 99th-percentile frame
# time) with the run's peak resident memory, and, from a second run with --pass-times, the median
# time of each render pass.
#   scripts/bench_frames.sh              build the release tree, then run
#   scripts/bench_frames.sh --no-build   run the binary already built
# FRAMES (default 600) sets the length of the run after loading; THREADS (default "8 2") the thread
# counts; BIN another build of the game to measure (its assets beside it).
set -euo pipefail
source "$(dirname "$0")/env.sh"
[[ "${1:-}" == "--no-build" ]] || "$repo_root/scripts/build.sh" release >/dev/null

bin="${BIN:-$repo_root/build/release/bin/zuvella}"
frames="${FRAMES:-600}"
threads="${THREADS:-8 2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

script="$work/run.txt"
"$repo_root/scripts/bench_ride.sh" > "$script"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for mountain in $(grep -v '^#' "$repo_root/content/mountains/scene_names.txt"); do
  for n in $threads; do
    for extra in "" "--pass-times"; do
      # A fresh preference folder of a returning player that starts on this mountain.
      export XDG_DATA_HOME="$work/data"
      rm -rf "$XDG_DATA_HOME"
      mkdir -p "$XDG_DATA_HOME/brenholt/zuvella"
      printf 'start_location:%s\nis_sport_selected:1\nnum_session_starts:3\n' "$mountain" \
        > "$XDG_DATA_HOME/brenholt/zuvella/brenholt_preferences_local.json"
      echo "== $mountain, LP_NUM_THREADS=$n${extra:+, $extra}"
      # Loading takes some frames of its own: the run quits once `frames` frames have been drawn
      # after it (the frame count printed is what was drawn).
      LP_NUM_THREADS="$n" /usr/bin/time -f "%M" -o "$work/rss" "$bin" --window 1280x720 --fixed-step 0.0166667 \
        --script "$script" --frame-stats $extra --drawn-frames "$frames" 2>/dev/null | grep "^frame stats" || true
      [[ -n "$extra" ]] || echo "peak rss $(( $(tail -n 1 "$work/rss") / 1024 )) MiB"
    done
  done
done
