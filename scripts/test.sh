#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test, headless; then
# builds the game under ThreadSanitizer and plays a scripted session through it (scripts/tsan.sh).
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$repo_root/scripts/install-deps.sh"
"$repo_root/scripts/build.sh" test
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The kill loop (label "kill") restarts the sanitizer build 200 times and takes the better part of an
# hour; it runs on its own with `ctest --test-dir build/test -L kill`.
ctest --test-dir "$repo_root/build/test" --output-on-failure -j "$jobs" -LE kill "$@"
"$repo_root/scripts/tsan.sh"
