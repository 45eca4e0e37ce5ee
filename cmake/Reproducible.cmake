# Builds anyone can reproduce byte for byte from the same source and the same Debian toolchain,
# in any folder, at any time (the release archives are checked that way: scripts/release.sh,
# scripts/check-release.sh, and CI's second Windows build in scripts/check-windows-reproducible.sh).
#
# - Paths: the source and build folders never reach an object file (__FILE__, debug information):
#   GCC uses the last prefix map that matches, so the build folder's, often inside the source
#   folder, comes second. Third-party sources outside the tree map their own (sdk/CMakeLists.txt).
# - Times: GCC takes __DATE__ and __TIME__ from SOURCE_DATE_EPOCH when it is set (nothing of
#   ours uses them); the Windows linker writes no time stamp into the PE header; a Linux module's
#   build id is a hash of its contents, so the same contents give the same id.
# - Archives of objects (ar) are deterministic on Debian by default (no times, owners or modes).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
else()
  add_link_options(-Wl,--build-id=sha1)
endif()
