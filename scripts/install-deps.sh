#!/usr/bin/env bash
# Installs every Debian package the build, the content tools and the tests need.
# Fast when everything is present already: apt is only asked when a package is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # platform and rendering (Mesa's software renderer drives the headless runs)
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # libraries
  libboost-dev libboost-stacktrace-dev libcereal-dev libfmt-dev
  libstb-dev liblodepng-dev libtsl-hopscotch-map-dev libvorbis-dev libogg-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev time heaptrack
  # fuzzing (scripts/build.sh fuzz): clang with libFuzzer, the sanitizer runtimes and the symbolizer;
  # 16, because clang 14 lacks the builtin behind libstdc++'s std::source_location
  clang-16 libclang-rt-16-dev llvm-16
  # fonts baked into the game's bitmap fonts
  fonts-lobster fonts-oxygen fonts-mplus fonts-dejavu-core
  fonts-bebas-neue fonts-cabin fonts-quicksand fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
