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

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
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
if ctest --output-on-failure -j2 --timeout 600 -R "$selection"; then exit 0; fi

# LeakSanitizer's exit-time check stops every thread with a ptrace tracer; now and then that
# tracer itself crashes ("LeakSanitizer has encountered a fatal error") while Mesa's threads wind
# down, after the test has passed and before any leak was looked at. Such an entry is run once
# more, on its own; an entry with any finding, or a failed test, fails the run as it stands.
tool_crashed=()
while IFS=: read -r _ name; do
  output="$(awk -v name="$name" '
    $0 ~ /Testing: / && substr($0, index($0, "Testing: ") + 9) == name { on = 1; next }
    on && /^<end of output>/ { exit }
    on { print }' Testing/Temporary/LastTest.log)"
  if grep -q "LeakSanitizer has encountered a fatal error" <<<"$output" &&
     grep -q "^\[  PASSED  \]" <<<"$output" &&
     ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|\[  FAILED  \]" <<<"$output"; then
    tool_crashed+=("$name")
  else
    echo "test-sanitized: $name failed" >&2
    exit 1
  fi
done < Testing/Temporary/LastTestsFailed.log
[[ ${#tool_crashed[@]} -gt 0 ]] || exit 1
echo "test-sanitized: the leak checker's tracer crashed after ${tool_crashed[*]}; running again"
rerun="^($(printf '%s\n' "${tool_crashed[@]}" | sed 's/[.]/\\./g' | paste -sd'|'))\$"
ctest --output-on-failure --timeout 600 -R "$rerun"
