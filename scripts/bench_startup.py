#!/usr/bin/env python3
# Start-up benchmark of the whole game as a player waits for it: from process start to the log line
# "First game frame presented" that follows "Loading finished" (the first frame of the title page),
# headless under the offscreen video driver and Mesa's software renderer, at 640 x 400.
#   cold: a fresh XDG_DATA_HOME and XDG_CACHE_HOME for every run, so neither the game's shader blob
#         nor Mesa's shader disk cache exists: every program is compiled from GLSL and every driver
#         variant is built at its first draw;
#   warm: one folder pair, filled by a first run that is not counted.
#   scripts/bench_startup.py              build the release tree, then run
#   scripts/bench_startup.py --no-build   run the binary already built
# RUNS (default 5) sets the runs of each kind; BIN another build of the game to measure (its assets
# beside it). Prints each run in milliseconds and the median. Compare builds by interleaved runs
# (`BIN=`) with the load of the machine noted (`uptime`): a busy machine moves the figures by tenths
# of a second. `build/bench/bin/startup_bench` gives the time of each loading step as well.
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

repo_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binary = os.environ.get("BIN", os.path.join(repo_root, "build", "release", "bin", "zuvella"))
runs = int(os.environ.get("RUNS", "5"))
# A run that has not shown its first title frame by then is reported as failed.
timeout_s = 60.0


def start_ms(home):
    """Milliseconds from process start to the first title frame; None when it never came."""
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy",
               XDG_DATA_HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"))
    t0 = time.monotonic()
    game = subprocess.Popen([binary, "--window", "640x400", "--frames", "100000"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=env, text=True, errors="replace")
    loaded = False
    elapsed = None
    for line in game.stdout:
        if "(i) Loading finished" in line:
            loaded = True
        elif loaded and "(i) First game frame presented" in line:
            elapsed = time.monotonic() - t0
            break
        if time.monotonic() - t0 > timeout_s:
            break
    game.terminate()
    game.wait()
    return None if elapsed is None else round(elapsed * 1000)


def report(kind, times):
    done = [t for t in times if t is not None]
    median = statistics.median(done) if done else "-"
    print(f"{kind} ms {times} median {median}", flush=True)


def main():
    if "--no-build" not in sys.argv[1:]:
        subprocess.run([os.path.join(repo_root, "scripts", "build.sh"), "release"], check=True,
                       stdout=subprocess.DEVNULL)
    cold = []
    for _ in range(runs):
        home = tempfile.mkdtemp()
        try:
            cold.append(start_ms(home))
        finally:
            shutil.rmtree(home)
    report("cold", cold)

    home = tempfile.mkdtemp()
    try:
        start_ms(home)
        report("warm", [start_ms(home) for _ in range(runs)])
    finally:
        shutil.rmtree(home)


if __name__ == "__main__":
    main()
