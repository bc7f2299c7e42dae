#!/usr/bin/env bash
# Configures and builds one of the build trees:
#   scripts/build.sh release   optimised game in build/release (bin/zuvella and its assets)
#   scripts/build.sh test      AddressSanitizer + UndefinedBehaviorSanitizer build with tests in build/test
#   scripts/build.sh tsan      ThreadSanitizer build of the game and its content only, in build/tsan
set -euo pipefail
source "$(dirname "$0")/env.sh"
kind="${1:-release}"
shift || true
generator=()
targets=()
command -v ninja >/dev/null && generator=(-G Ninja)

case "$kind" in
  release)
    cmake -S "$repo_root" -B "$repo_root/build/release" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_TESTS=OFF "$@" ;;
  test)
    cmake -S "$repo_root" -B "$repo_root/build/test" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE=Debug -DZUV_SANITIZE=ON -DZUV_TESTS=ON "$@" ;;
  tsan)
    cmake -S "$repo_root" -B "$repo_root/build/tsan" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_TSAN=ON -DZUV_TESTS=OFF "$@"
    targets=(--target zuvella content) ;;
  bench)
    cmake -S "$repo_root" -B "$repo_root/build/bench" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE=Release -DZUV_TESTS=OFF -DZUV_BENCHMARKS=ON "$@" ;;
  *) echo "usage: $0 release|test|tsan|bench [cmake options]" >&2; exit 2 ;;
esac
cmake --build "$repo_root/build/$kind" -j "$jobs" "${targets[@]}"
