#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and benchmarks need, when missing.
set -euo pipefail
packages=(
    g++ cmake pkg-config make ninja-build
    libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
    libvorbis-dev libogg-dev libpng-dev libfontconfig-dev
    fonts-ipafont-gothic fontconfig
    googletest libgtest-dev libbenchmark-dev
    xvfb xdotool libxtst6 libxdamage1 libx11-dev libgl1-mesa-dri python3 clang libclang-rt-14-dev
)
# One query for them all: one per package took about a second.
declare -A installed=()
while read -r want ok state name; do
    if [ "$want $ok $state" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
