# Sourced by scripts/release.sh: lays out the two release folders and packs them so that the same
# files always give the same archive bytes. Uses release.sh's variables: src, linux, windows,
# cache, models, version, commit and SOURCE_DATE_EPOCH.

# Dear ImGui, GLEW, CLI11 and stb are compiled or linked into what ships; the segmentation models
# are compiled into Vyr Alpha; the pose landmark model's licence ships with both archives, for the
# network library's pose runner that Vyr Tessivaline's tracker is to use.
models_notice() {
  cat <<NOTICE
$1 contains a person-segmentation model of MediaPipe Selfie Segmentation
(https://google.github.io/mediapipe/solutions/selfie_segmentation), selfie_segmentation.tflite,
taken from the npm package @mediapipe/selfie_segmentation, version 0.1.1675465747.

Its operations and weights are compiled into $1 as constants when it is built;
it reads no model file at run time. The models are licensed under the Apache License,
Version 2.0; its text is in LICENSE-selfie-segmentation-models.txt.
NOTICE
}

pose_model_notice() {
  cat <<NOTICE
The pose landmark model of MediaPipe Pose (https://google.github.io/mediapipe/solutions/pose),
pose_landmark_lite.tflite, taken from the npm package @mediapipe/pose, version 0.5.1675469404,
is compiled by this project's build, as constants, into the modules that run it (the pose
runner of the network library); no model file is read at run time. It is licensed under the
Apache License, Version 2.0; its text is in LICENSE-pose-model.txt.
NOTICE
}

# The Windows zip's folder: both DLLs, the README's Windows section headed by the version, and
# the licence texts of what is linked in (GLEW; the MinGW-w64 runtime with winpthreads; GCC's
# runtime libraries, under the GCC Runtime Library Exception; the models, with their notice).
stage_windows() {
  local folder="$1"
  mkdir -p "$folder"
  cp "$windows/plugins/Vyr_Tessivaline.dll" "$windows/plugins/Vyr_Alpha.dll" "$folder/"
  {
    echo "Vyr Tessivaline and Vyr Alpha $version for Windows (64-bit)"
    echo
    sed -n '/^<!-- windows-users -->$/,/^<!-- \/windows-users -->$/p' "$src/README.md" | sed '1d;$d'
  } >"$folder/README-Windows.txt"
  cp "$cache/glew-2.2.0/LICENSE.txt" "$folder/LICENSE-GLEW.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$folder/LICENSE-MinGW-w64-runtime.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/LICENSE-GCC-runtime.txt"
  cp /usr/share/common-licenses/Apache-2.0 "$folder/LICENSE-selfie-segmentation-models.txt"
  models_notice Vyr_Alpha.dll >"$folder/NOTICE-selfie-segmentation-models.txt"
  cp /usr/share/common-licenses/Apache-2.0 "$folder/LICENSE-pose-model.txt"
  pose_model_notice >"$folder/NOTICE-pose-model.txt"
}

# The Debian package that holds a library ldd found (merged /usr: the same file may be
# registered under /lib or /usr/lib).
package_of_library() {
  local path="$1" candidate real
  real="$(readlink -f "$path")"
  for candidate in "$path" "${path#/usr}" "/usr$path" "$real" "${real#/usr}"; do
    if dpkg -S "$candidate" >/dev/null 2>&1; then
      dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1
      return
    fi
  done
  echo "release.sh: no Debian package holds $path" >&2
  return 1
}

# What ffglhost and the modules need at run time on Debian 12: the packages of the libraries
# they link, ffmpeg (which ffglhost runs for video) and Mesa's drivers (OpenGL without a GPU).
runtime_packages() {
  local library
  {
    for library in $(ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | sort -u); do
      package_of_library "$library"
    done
    printf '%s\n' ffmpeg libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  } | LC_ALL=C sort -u
}

stage_linux() {
  local folder="$1"
  mkdir -p "$folder"
  cp "$linux/plugins/Vyr_Tessivaline.so" "$linux/plugins/Vyr_Alpha.so" "$linux/headless/ffglhost" "$folder/"
  cp "$src/README.md" "$folder/README.md"
  cat >"$folder/README-Linux.txt" <<README
Vyr Tessivaline and Vyr Alpha $version for Linux (x86-64, built on Debian 12)

Vyr_Tessivaline.so and Vyr_Alpha.so are FFGL 2 effect plug-ins: copy them into the folder your
VJ software scans for FFGL plug-ins and restart it (README.md, "Installing into a host (Linux)").
They need only the system's OpenGL.

ffglhost is the headless FFGL host (README.md and docs/ffglhost.md in the source). The Debian
packages it needs at run time are listed in DEBIAN-PACKAGES.txt; install them with

    sudo apt-get install \$(grep -v '^#' DEBIAN-PACKAGES.txt)

The licence texts of what is built into these files are the LICENSE-*.txt and NOTICE-*.txt files.
README
  {
    echo "# Debian 12 packages that ffglhost and the plug-ins need at run time, one a line."
    runtime_packages "$folder/ffglhost" "$folder/Vyr_Tessivaline.so" "$folder/Vyr_Alpha.so"
  } >"$folder/DEBIAN-PACKAGES.txt"
  cp /usr/share/doc/libcli11-dev/copyright "$folder/LICENSE-CLI11.txt"
  cp /usr/share/doc/libimgui-dev/copyright "$folder/LICENSE-Dear-ImGui.txt"
  cp /usr/share/doc/libglew-dev/copyright "$folder/LICENSE-GLEW.txt"
  cp /usr/share/doc/libstb-dev/copyright "$folder/LICENSE-stb.txt"
  cp /usr/share/common-licenses/Apache-2.0 "$folder/LICENSE-selfie-segmentation-models.txt"
  models_notice Vyr_Alpha.so >"$folder/NOTICE-selfie-segmentation-models.txt"
  cp /usr/share/common-licenses/Apache-2.0 "$folder/LICENSE-pose-model.txt"
  pose_model_notice >"$folder/NOTICE-pose-model.txt"
}

# Fixed modes (whatever the umask was) and every time the commit's.
normalise_folder() {
  local folder="$1"
  shift
  find "$folder" -type d -exec chmod 0755 {} +
  find "$folder" -type f -exec chmod 0644 {} +
  local executable
  for executable in "$@"; do chmod 0755 "$folder/$executable"; done
  find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A zip of PARENT/NAME: members sorted, no directory entries, no extra fields (owners, access
# times), times in UTC (zip stores local time).
zip_folder() {
  local parent="$1" name="$2" archive="$3"
  normalise_folder "$parent/$name"
  (cd "$parent" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 "$archive" -@)
}

# A tar.gz of PARENT/NAME: members sorted, owner root, the commit's time, fixed modes; gzip
# records no name or time.
tar_folder() {
  local parent="$1" name="$2" archive="$3"
  normalise_folder "$parent/$name" ffglhost
  (cd "$parent" && tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --mode=u=rwX,go=rX -cf - "$name") | gzip -9n >"$archive"
}

# The Debian package of the compiler CMake found for LANGUAGE (C or CXX) in BUILD, with its
# version.
compiler_package() {
  local compiler package
  compiler="$(sed -n "s/^set(CMAKE_$2_COMPILER \"\(.*\)\")$/\1/p" "$1"/CMakeFiles/*/CMake"$2"Compiler.cmake | head -n1)"
  compiler="$(readlink -f "$(command -v "$compiler")")"
  package="$(dpkg -S "$compiler" 2>/dev/null | head -n1 | cut -d: -f1 || true)"
  echo "  $(basename "$compiler"): ${package:-(no package)} $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)"
}

# Everything a rebuild of the same bytes must match.
write_buildinfo() {
  local package
  echo "Vyr Tessivaline $version release, built by scripts/release.sh"
  echo "commit: $commit"
  echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ))"
  echo "builder: Debian $(cat /etc/debian_version), $(dpkg --print-architecture)"
  echo
  echo "Compilers:"
  compiler_package "$linux" C
  compiler_package "$linux" CXX
  compiler_package "$windows" C
  compiler_package "$windows" CXX
  echo
  echo "Debian packages:"
  for package in gcc-12 g++-12 cpp-12 libstdc++-12-dev libgcc-12-dev libc6-dev binutils \
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev mingw-w64-common cmake make python3 \
    libglew-dev libcli11-dev libimgui-dev libstb-dev libglfw3-dev libegl-dev libgl-dev libx11-dev \
    libglvnd-dev zip tar gzip coreutils; do
    echo "  $package $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo '(not installed)')"
  done
  echo
  echo "From outside Debian's binary packages:"
  echo "  GLEW for Windows: Debian source package $(head -n1 "$cache/glew-2.2.0/debian/changelog" | cut -d' ' -f1-2), src/glew.c"
  echo "  segmentation models: npm @mediapipe/selfie_segmentation 0.1.1675465747"
  (cd "$models" && sha256sum selfie_segmentation.tflite selfie_segmentation_landscape.tflite | sed 's/^/    sha256 /')
  echo "  pose landmark model: npm @mediapipe/pose 0.5.1675469404"
  (cd "$pose_models" && sha256sum pose_landmark_lite.tflite | sed 's/^/    sha256 /')
}
