#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with; installs only what is
# missing, so running it again is quick.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libglew-dev libegl-dev libgl-dev libopengl-dev libx11-dev
  libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  libstb-dev libcli11-dev
  glslang-tools ffmpeg xvfb xauth apitrace bc
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
