#!/usr/bin/env bash
# Builds the plug-in, the headless host and the plug-in's tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) into build-sanitize/, and runs every test of the
# plug-in's own code: its classes, the tracker, the host boundary and frames through the built
# module, the crowd effect, the tracker end to end, the golden pictures, the analysis-field
# passes, the shader assembly, the debris particles, the performance log and pass timers
# (through the module too), lifecycle churn, resize storms, fuzzing and bad values, the
# segmentation and pose networks' passes and the pose runner, and Vyr Alpha through its module.
# Any finding fails the run.
#
# Left out: the headless host's own tests (not the plug-in's code), the apitrace frame audit
# (a trace of the GL calls, which the sanitizers do not change) and Vyr Alpha's quality tests
# (OpenCV and the network's reference on the processor, long under the sanitizers).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"

# Test executables whose every test runs under the sanitizers, by test folder.
executables=(
  tests/plugin_unit_tests
  tests/tracker/tracker_tests
  tests/plugin_gl/plugin_gl_tests
  tests/plugin_gl/golden_image_tests
  tests/fields/field_uniform_tests
  tests/fields/field_pass_gl_tests
  tests/assembly/assembly_text_tests
  tests/assembly/assembly_gl_tests
  tests/debris/debris_tests
  tests/perf/perf_unit_tests
  tests/perf/perf_gl_tests
  tests/reliability/reliability_tests
  tests/network/network_gl_tests
  tests/network/pose_network_tests
  tests/matting/matting_gl_tests
  tests/matting/people_following_tests
  tests/alpha/alpha_module_tests
)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_SANITIZE=ON -DVYR_BUILD_BENCH=OFF \
  -DVYR_GL_TEST_AREAS="plugin_gl;fields;assembly;debris;perf;reliability;network;matting;alpha" >/dev/null
# Executables whose tests CTest names by hand, one process per environment setting.
targets=(plugin_clock_tests perf_module_tests)
for executable in "${executables[@]}"; do targets+=("$(basename "$executable")"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# intercept_tls_get_addr=0: the runtime's record of each thread's dynamically allocated TLS
# blocks (Mesa's and LLVM's, loaded with the GL driver) guesses a block's bounds from the 16
# bytes before it whenever the block starts 16 bytes past a page boundary, a layout of an older
# C library. Today's library puts there the allocator's own chunk header, so when the driver's
# block happens to land at such an address the exit-time leak check scans from a bogus address
# and its tracer dies ("Tracer caught signal 11"), the same way on every run of that machine.
# Those blocks hold only the driver's pointers, whose allocations the suppressions cover anyway.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"

# CTest names each test case "Suite.Test" (parameterised: "Prefix/Suite.Test/N"); the suites of
# an executable are the unindented lines of its test list, "Suite." or "Prefix/Suite.".
suites=()
for executable in "${executables[@]}"; do
  while read -r suite; do suites+=("$suite"); done < <("./$executable" --gtest_list_tests |
    sed -n 's/^\([^ ][^ ]*\)[.]\( .*\)\{0,1\}$/\1/p')
done
selection="^($(IFS='|'; echo "${suites[*]}"))[.]|^PluginClock[.]|^PassTimes[.]"

# One CTest entry per test case, each in its own process: any finding fails that entry.
ctest --output-on-failure -j2 --timeout 600 -R "$selection"
