#!/usr/bin/env bash
# Prints the input script of the benchmarks' ride: the title page closed by its play button (asked
# again until it has loaded), then a finger held left of centre, then right of it, in turns, so the
# rider carves down the slope and the camera sweeps across it.
set -euo pipefail
{
  echo "# the ride of scripts/bench_ride.sh"
  for frame in 30 90 150 210 270 330 400; do echo "$frame play"; done
  for ((base = 60; base < 3000; base += 120)); do
    echo "$base down 1 0.3 0.7"
    echo "$((base + 50)) up 1 0.3 0.7"
    echo "$((base + 60)) down 1 0.7 0.7"
    echo "$((base + 110)) up 1 0.7 0.7"
  done
} | sort -n -s -k1,1
