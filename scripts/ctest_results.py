#!/usr/bin/env python3
"""What each test of a ctest run came to, read from ctest's JUnit report
(`ctest --output-junit`), for scripts/test's summary.

    ctest_results.py REPORT.xml TREE BUILD_DIR

prints one line a test, its fields separated by tabs: seconds (two
decimals), TREE, the test's name, and its result: "passed"; "skipped" (a
test that asked to be skipped through its SKIP_RETURN_CODE, or a disabled
one); "Timeout" (a failed test that ran to its TIMEOUT, which the report
does not say by itself and ctest's own listing of the tests in BUILD_DIR
gives); "Not Run: " and ctest's reason (a missing program, a failed
fixture); "Failed", followed by ctest's message where it gives one (a
failure pattern found in the output, say).

A report that is missing or cannot be read gives no line, and a line on
standard error: the caller then sees a tree where no test ran.
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def time_limits(build_dir):
    """Each test's TIMEOUT in seconds, from `ctest --show-only=json-v1`;
    empty where ctest cannot list them."""
    r = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return {}
    try:
        tests = json.loads(r.stdout).get("tests", [])
    except ValueError:
        return {}
    limits = {}
    for test in tests:
        for p in test.get("properties", []):
            if p.get("name") == "TIMEOUT":
                limits[test.get("name")] = float(p.get("value", 0))
    return limits


def result(case, seconds, limit):
    """The result of one <testcase> of the report."""
    status = case.get("status")
    if status == "run":
        return "passed"
    if status == "disabled":
        return "skipped"
    if status == "notrun":
        reason = (case.find("skipped").get("message", "") if case.find("skipped") is not None
                  else "")
        if reason.startswith("SKIP_RETURN_CODE"):
            return "skipped"
        return "Not Run: " + reason if reason else "Not Run"
    message = case.find("failure").get("message", "") if case.find("failure") is not None else ""
    if limit and seconds >= limit - 0.01:
        return "Timeout"
    return "Failed: " + message if message else "Failed"


def main():
    if len(sys.argv) != 4:
        print("usage: ctest_results.py REPORT.xml TREE BUILD_DIR", file=sys.stderr)
        return 2
    report, tree, build_dir = sys.argv[1:]
    try:
        cases = ElementTree.parse(report).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as e:
        print(f"ctest_results.py: cannot read {report}: {e}", file=sys.stderr)
        return 1
    limits = None
    for case in cases:
        seconds = float(case.get("time") or 0)
        if limits is None and case.get("status") == "fail":
            limits = time_limits(build_dir)
        name = case.get("name")
        what = result(case, seconds, (limits or {}).get(name))
        print(f"{seconds:.2f}\t{tree}\t{name}\t{what}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
