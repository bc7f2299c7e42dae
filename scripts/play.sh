#!/usr/bin/env bash
# Installs what is missing, builds the game with its content and starts it. Extra arguments go to
# the game (see `build/release/bin/zuvella --help`).
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$repo_root/scripts/install-deps.sh"
"$repo_root/scripts/build.sh" release
exec "$repo_root/build/release/bin/zuvella" "$@"
