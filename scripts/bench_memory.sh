#!/usr/bin/env bash
# Memory benchmark of the whole game: where the heap goes at its peak, by holder, at the title page
# and riding each demo mountain at 1280 x 720 (the run of scripts/bench_frames.sh), headless under
# the offscreen video driver and Mesa's software renderer. Each run is recorded by heaptrack; the
# report gives the run's peak resident memory, the heap's peak, and the heap's peak split into the
# holders below (the bytes still allocated at the peak by each holder's call paths).
#   scripts/bench_memory.sh              build the release tree, then run
#   scripts/bench_memory.sh --no-build   run the binary already built
# FRAMES (default 300) sets the length of each run after loading; BIN another build of the game to
# measure (its assets beside it); KEEP=<dir> keeps the heaptrack recordings there for
# `heaptrack --analyze`.
set -euo pipefail
source "$(dirname "$0")/env.sh"
[[ "${1:-}" == "--no-build" ]] || "$repo_root/scripts/build.sh" release >/dev/null
command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null ||
  { echo "heaptrack is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

bin="${BIN:-$repo_root/build/release/bin/zuvella}"
frames="${FRAMES:-300}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
keep="${KEEP:-}"
[[ -z "$keep" ]] || mkdir -p "$keep"

# The title page stays open; the ride closes it by its play button and carves down the slope.
printf '# the title page only\n' > "$work/title.txt"
"$repo_root/scripts/bench_ride.sh" > "$work/ride.txt"

# Holders, first match wins, by a function on the allocation's call path (heaptrack's folded stacks).
# Ordered from the most specific: a texture upload inside a draw counts as a texture.
holders=(
  "audio: decoding state of streams played|open_stream"
  "GL textures: render targets|EnsureTarget"
  "GL textures: fonts|UploadFontAtlasGL"
  "GL textures: game textures|GLTextureHolder::upload"
  "GL buffers: ground, models, effects|flush_raw_dataGL_|MultiObjVBO::UploadGL"
  "GL programs: compile and link|GLShaderHolder::compile"
  "driver: drawing (shader variants, bins)|RenderFrame|DrawLoading"
  "audio: sound effects|LoadSfxWaves|ReadSfxAsset"
  "audio: music|LoadMusicStems"
  "models: client copies|MultiObjVBO::AddMesh|MultiObjVBO::GetOrCreate|LoadObj"
  "entity index|EntityTree"
  "scene and ground data|SetScene|InstallStartScene|LoadStartScene|ReadScene|SceneData|load_heights"
  "fonts: glyph tables|LoadFonts|FontAtlas|ParseFont"
  "window and GL context|CreateContext|SDL_CreateWindow|SDL_GL_CreateContext"
)

report() {
  awk -v table="$(printf '%s\n' "${holders[@]}")" '
    BEGIN { n = split(table, lines, "\n")
            for (i = 1; i <= n; i++) { bar = index(lines[i], "|"); name[i] = substr(lines[i], 1, bar - 1)
                                       pat[i] = substr(lines[i], bar + 1) } }
    { cost = $NF; total += cost; hit = 0
      for (i = 1; i <= n && !hit; i++) if (index($0, ";") && $0 ~ pat[i]) { sum[i] += cost; hit = 1 }
      if (!hit) other += cost }
    END { printf "  heap peak %.1f MiB\n", total / 1048576; fflush()
          for (i = 1; i <= n; i++) if (sum[i] > 0) printf "  %7.1f MiB  %s\n", sum[i] / 1048576, name[i] | "sort -rn"
          printf "  %7.1f MiB  other\n", other / 1048576 | "sort -rn" }' "$1"
}

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for mountain in $(grep -v '^#' "$repo_root/content/mountains/scene_names.txt"); do
  for run in title ride; do
    [[ "$run" == ride || "$mountain" == "$(grep -v '^#' "$repo_root/content/mountains/scene_names.txt" | head -n 1)" ]] || continue
    export XDG_DATA_HOME="$work/data"
    rm -rf "$XDG_DATA_HOME"
    mkdir -p "$XDG_DATA_HOME/brenholt/zuvella"
    printf 'start_location:%s\nis_sport_selected:1\nnum_session_starts:3\n' "$mountain" \
      > "$XDG_DATA_HOME/brenholt/zuvella/brenholt_preferences_local.json"
    # The title run counts frames from the start (nothing is drawn "after loading" without a ride).
    if [[ "$run" == title ]]; then length=(--frames "$((frames + 400))"); else length=(--frame-stats --drawn-frames "$frames"); fi
    /usr/bin/time -f "%M" -o "$work/rss" "$bin" --window 1280x720 --fixed-step 0.0166667 \
      --script "$work/$run.txt" "${length[@]}" >/dev/null 2>&1
    rss=$(( $(tail -n 1 "$work/rss") / 1024 ))
    heaptrack -o "$work/trace" "$bin" --window 1280x720 --fixed-step 0.0166667 \
      --script "$work/$run.txt" "${length[@]}" >/dev/null 2>&1
    heaptrack_print -f "$work/trace.zst" --print-peaks 0 --print-allocators 0 --print-temporary 0 \
      --print-leaks 0 -F "$work/peak.folded" --flamegraph-cost-type peak >/dev/null 2>&1
    echo "== $mountain, $run: peak rss $rss MiB (without heaptrack)"
    report "$work/peak.folded"
    [[ -z "$keep" ]] || mv "$work/trace.zst" "$keep/$mountain-$run.zst"
    rm -f "$work/trace.zst" "$work/peak.folded"
  done
done
