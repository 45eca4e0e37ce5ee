#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with; installs only what is
# missing, so running it again is quick.
#
#   --windows  also what the Windows build and its tests need: MinGW-w64, Wine, and GLEW's
#              Debian source package (Debian has no MinGW GLEW), unpacked into
#              ${VYR_DEPS_CACHE:-$HOME/.cache/vyr-tessivaline}, outside the repository.
set -euo pipefail

windows=0
for argument in "$@"; do
  case "$argument" in
    --windows) windows=1 ;;
    *) echo "install-deps.sh: unknown option $argument" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config git
  libglew-dev libegl-dev libgl-dev libopengl-dev libx11-dev
  libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  libgtest-dev googletest libgmock-dev libbenchmark-dev zlib1g-dev
  libstb-dev libcli11-dev libglfw3-dev libimgui-dev
  glslang-tools ffmpeg xvfb xauth apitrace bc
  clang libclang-rt-14-dev
)
if ((windows)); then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 dpkg-dev zip)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((windows)); then
  cache="${VYR_DEPS_CACHE:-$HOME/.cache/vyr-tessivaline}"
  if [ ! -f "$cache/glew-2.2.0/src/glew.c" ]; then
    # apt-get source needs the source index of the archive the machine already uses: the same
    # entries with the deb-src type (the machines use the multi-line .sources format).
    if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      echo "Enabling Debian's source index"
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
      $sudo apt-get update -qq
    fi
    mkdir -p "$cache"
    (cd "$cache" && apt-get source -qq glew=2.2.0-4 2>/dev/null || apt-get source -qq glew)
    [ -f "$cache/glew-2.2.0/src/glew.c" ] || { echo "GLEW's source did not arrive in $cache" >&2; exit 1; }
  fi
fi
