#!/usr/bin/env bash
# Configures and builds one of the build trees:
#   scripts/build.sh release   optimised game in build/release (bin/zuvella and its assets)
#   scripts/build.sh test      AddressSanitizer + UndefinedBehaviorSanitizer build with tests in build/test
#   scripts/build.sh tsan      ThreadSanitizer build of the game and its content only, in build/tsan
#   scripts/build.sh bench     benchmark programs in build/bench
#   scripts/build.sh fuzz      libFuzzer targets (clang) in build/fuzz; run them with scripts/fuzz.sh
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
  fuzz)
    # Every library instrumented for coverage and checked by ASan + UBSan; the fuzz targets alone link
    # libFuzzer's main (fuzz/CMakeLists.txt).
    sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    cmake -S "$repo_root" -B "$repo_root/build/fuzz" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_TESTS=OFF -DZUV_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
      "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link $sanitize" \
      "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link $sanitize" \
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "$@" ;;
  *) echo "usage: $0 release|test|tsan|bench|fuzz [cmake options]" >&2; exit 2 ;;
esac
cmake --build "$repo_root/build/$kind" -j "$jobs" "${targets[@]}"
