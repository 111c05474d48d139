#!/usr/bin/env bash
# Builds a Release tree (build-rel) and prints every whole-game benchmark
# figure with its goal: the heavy versus frame through the SDL kit, then the
# game idling and playing, its start-up, memory, threads and frame pacing,
# timed from outside under the dummy video driver and under an Xvfb display
# that the script starts and ends itself.
#   bench/run_game_bench.sh [build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-rel}")"
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target zoropuni frame_bench game_driver gpu_desktop_shim
echo "== heavy versus frame, SDL kit, software renderer, 640 x 480 (goal: under 3 ms)"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software "$build/bench/game/frame_bench"
echo "== the game timed from outside"
python3 "$root/bench/game/time_game.py" "$build"
