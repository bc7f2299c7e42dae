#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test, headless; then
# builds the game under ThreadSanitizer and plays a scripted session through it (scripts/tsan.sh).
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$repo_root/scripts/install-deps.sh"
"$repo_root/scripts/build.sh" test
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$repo_root/build/test" --output-on-failure -j "$jobs" "$@"
# The sanitized session chooses its own audio driver: one whose thread mixes like a device.
env -u SDL_AUDIODRIVER "$repo_root/scripts/tsan.sh"
