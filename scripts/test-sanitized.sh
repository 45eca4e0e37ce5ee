#!/usr/bin/env bash
# Builds the plug-in, the headless host and the plug-in's tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) into build-sanitize/, and runs the tests that
# drive the plug-in: its host boundary, frames, tracker, fuzzing and bad values. Any finding
# fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYR_SANITIZE=ON -DVYR_BUILD_BENCH=OFF \
  -DVYR_GL_TEST_AREAS="plugin_gl;reliability" >/dev/null
cmake --build "$build" -j"$(nproc)" --target plugin_unit_tests plugin_clock_tests tracker_tests plugin_gl_tests reliability_tests

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# One CTest entry per test case, each in its own process: any finding fails that entry.
ctest --output-on-failure -j2 --timeout 600 -R \
  '^(ParameterModel|FrameworkSetup|FragmentProgramText|VertexShaderText|PluginClock|BlobAnalysis|BlobTracker|PlugMainWith(out)?Instance|ModuleFrames|ProgramRegistry|FrameRules|Pipeline|ModuleExports)[.]|^Reliability[.](LastInstanceOutDeletesEverything|BadParameterValues)|HostBoundaryFuzz'
