#!/usr/bin/env bash
# Builds the release archives from a clean checkout of HEAD (or --commit; git archive, so nothing
# or ignored comes along), installing what is missing first (scripts/install-deps.sh --windows):
#
#   dist/vyr-<version>-windows-x64.zip      both DLLs, README-Windows.txt, every licence and notice
#   dist/vyr-<version>-linux-x86_64.tar.gz  for Debian 12: both .so files, ffglhost, the README, the
#                                           licences of what is built in, the Debian packages
#                                           ffglhost needs at run time
#   dist/SHA256SUMS                         the two archives' checksums
#   dist/BUILDINFO                          the commit and the exact Debian packages that built them
#
# <version> is the project's version in CMakeLists.txt. The same commit built with the same
# Debian packages gives the same bytes, in any folder, at any time, under any umask
# (docs/building.md, "Reproducible releases"; scripts/check-release.sh checks it).
#
#   --tag TAG   the release's tag, e.g. v1.0 (default: $GITHUB_REF_NAME when the forge runs this for
#               a tag); the release fails when it is not v<version>
#   --out DIR   where the archives go (default: dist/ of this checkout)
#   --commit REV  the commit to release (default: HEAD)
#   --work DIR  the folder for the checkout and the builds (default: a new temporary folder,
#               removed afterwards)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/dist"
work=""
tag=""
revision=HEAD
if [ "${GITHUB_REF_TYPE:-}" = tag ]; then tag="${GITHUB_REF_NAME:-}"; fi
while (($#)); do
  case "$1" in
    --tag) tag="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --commit) revision="$2"; shift 2 ;;
    *) echo "release.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

fail() { echo "release.sh: $*" >&2; exit 1; }

# ---- The source: the commit's tree, in a folder of its own.
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/vyr-release.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work" "$out"
work="$(cd "$work" && pwd)"
out="$(cd "$out" && pwd)"
src="$work/source"
rm -rf "$src" && mkdir -p "$src"
commit="$(git -C "$root" rev-parse --verify "$revision^{commit}")"
git -C "$root" archive --format=tar "$commit" | tar -xf - -C "$src"
if [ "$revision" = HEAD ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: note: uncommitted changes are not part of the release (it builds $commit)" >&2
fi

# Every time the build could record comes from the commit.
SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct "$commit")"
export SOURCE_DATE_EPOCH
export LC_ALL=C.UTF-8 TZ=UTC

# ---- The version: CMake's project version, and the tag must name it.
version="$(sed -n 's/^project(VyrTessivaline VERSION \([0-9][0-9]*[.][0-9][0-9]*\)[ )].*/\1/p' "$src/CMakeLists.txt")"
[ -n "$version" ] || fail "no MAJOR.MINOR version in the project() line of CMakeLists.txt"
if [ -n "$tag" ] && [ "$tag" != "v$version" ]; then
  fail "the tag $tag is not the project's version v$version (CMakeLists.txt): tag the commit whose project() line says $tag"
fi
echo "Vyr Tessivaline $version from $commit${tag:+ (tag $tag)}, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

bash "$src/scripts/install-deps.sh" --windows
cache="${VYR_DEPS_CACHE:-$HOME/.cache/vyr-tessivaline}"
models="$cache/selfie_segmentation-0.1.1675465747/package"
pose_models="$cache/pose-0.5.1675469404/package"

# A compiler cache would hand back objects compiled elsewhere: a release compiles everything.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

# ---- The builds: Linux (Release, only what ships) and Windows (the same script as CI's).
linux="$work/build-linux"
cmake -S "$src" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_TESTS=OFF -DVYR_BUILD_BENCH=OFF \
  -DVYR_SEGMENTATION_MODELS_DIR="$models" -DVYR_POSE_MODELS_DIR="$pose_models" >/dev/null
cmake --build "$linux" -j"$(nproc)" --target ffglhost Vyr_Tessivaline Vyr_Alpha
windows="$work/build-windows"
WINDOWS_BUILD_DIR="$windows" BUILD_TARGETS="Vyr_Tessivaline Vyr_Alpha" bash "$src/scripts/build-windows.sh" \
  -DVYR_BUILD_TESTS=OFF
for build in "$linux" "$windows"; do
  [ "$(cat "$build/vyr-version.txt")" = "$version" ] || fail "$build was configured as version $(cat "$build/vyr-version.txt")"
done
[ "$("$linux/headless/ffglhost" --version)" = "ffglhost $version" ] || fail "ffglhost --version does not say $version"

source "$src/scripts/release-package.sh"
stage="$work/stage"
rm -rf "$stage" && mkdir -p "$stage"
windows_name="vyr-$version-windows-x64"
linux_name="vyr-$version-linux-x86_64"
stage_windows "$stage/$windows_name"
stage_linux "$stage/$linux_name"

rm -f "$out/$windows_name.zip" "$out/$linux_name.tar.gz" "$out/SHA256SUMS" "$out/BUILDINFO"
zip_folder "$stage" "$windows_name" "$out/$windows_name.zip"
tar_folder "$stage" "$linux_name" "$out/$linux_name.tar.gz"
(cd "$out" && sha256sum "$linux_name.tar.gz" "$windows_name.zip" >SHA256SUMS)
write_buildinfo >"$out/BUILDINFO"

echo "Release $version in $out:"
(cd "$out" && for file in "$windows_name.zip" "$linux_name.tar.gz" SHA256SUMS BUILDINFO; do
  printf '  %-36s %9d bytes\n' "$file" "$(stat -c %s "$file")"
done && sed 's/^/  /' SHA256SUMS)
