#!/usr/bin/env python3
"""The one version number, MAJOR.MINOR from CMake's project version, is what ffglhost --version
prints and what both plug-ins report to a host (ffglhost info's "Version" line); and a release
whose tag names another version stops before it builds anything.

    test_version_agreement.py VERSION FFGLHOST RELEASE_SCRIPT PLUGIN...
"""

import re
import subprocess
import sys
import tempfile


def run(command):
    return subprocess.run(command, capture_output=True, text=True, timeout=300)


def reported_versions(ffglhost, plugins):
    """(what, version) for ffglhost and each plug-in, as they state it."""
    result = run([ffglhost, "--version"])
    yield "ffglhost --version", result.stdout.strip().removeprefix("ffglhost ")
    for plugin in plugins:
        result = run([ffglhost, "info", plugin])
        match = re.search(r"^Version\s+(\S+)$", result.stdout, re.MULTILINE)
        yield "ffglhost info " + plugin, match.group(1) if match else "(no Version line: %s)" % result.stderr.strip()


def release_refuses_other_tag(release_script, version):
    """release.sh with a tag that is not v<version> fails, naming both."""
    other = "v%d.%s" % (int(version.split(".")[0]) + 1, version.split(".")[1])
    with tempfile.TemporaryDirectory() as folder:
        result = run(["bash", release_script, "--tag", other, "--work", folder + "/work", "--out", folder + "/dist"])
    message = result.stderr
    if result.returncode == 0 or other not in message or "v" + version not in message:
        return "release.sh --tag %s: exit %d, expected a failure naming %s and v%s; said: %s" % (
            other, result.returncode, other, version, message.strip())
    return None


def main(arguments):
    version, ffglhost, release_script, plugins = arguments[0], arguments[1], arguments[2], arguments[3:]
    failures = []
    for what, reported in reported_versions(ffglhost, plugins):
        if reported != version:
            failures.append("%s says %s, CMake's project version is %s" % (what, reported, version))
    refusal = release_refuses_other_tag(release_script, version)
    if refusal:
        failures.append(refusal)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d checks, %d failed" % (len(plugins) + 2, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
