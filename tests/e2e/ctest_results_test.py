#!/usr/bin/env python3
"""scripts/ctest_results.py, which scripts/test's summary is made of, on
the JUnit report of a real ctest run: a small project whose tests pass,
fail, run out of time, crash, ask to be skipped, are disabled, have no
program, print what their failure pattern looks for, carry a space in
their name, and need a fixture that failed. Each must come out as the
summary should name it; a missing report gives no line and an error."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts" / "ctest_results.py"

PROJECT = """cmake_minimum_required(VERSION 3.21)
project(results NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME fails COMMAND sh -c "echo 'a <tag> & more'; exit 3")
add_test(NAME runs_out COMMAND sh -c "sleep 10")
set_tests_properties(runs_out PROPERTIES TIMEOUT 1)
add_test(NAME crashes COMMAND sh -c "kill -SEGV $$")
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME disabled COMMAND sh -c "true")
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
add_test(NAME no_program COMMAND /nonexistent/program)
add_test(NAME pattern COMMAND sh -c "echo FATAL")
set_tests_properties(pattern PROPERTIES FAIL_REGULAR_EXPRESSION FATAL)
add_test(NAME "with space" COMMAND sh -c "true")
add_test(NAME set_up COMMAND sh -c "exit 1")
set_tests_properties(set_up PROPERTIES FIXTURES_SETUP thing)
add_test(NAME needs_set_up COMMAND sh -c "true")
set_tests_properties(needs_set_up PROPERTIES FIXTURES_REQUIRED thing)
"""

# name: result
WANT = {
    "passes": "passed",
    "fails": "Failed",
    "runs_out": "Timeout",
    "crashes": "Failed",
    "skips": "skipped",
    "disabled": "skipped",
    "no_program": "Not Run: Unable to find executable",
    "pattern": "Failed: Error regular expression found in output. Regex=[FATAL]",
    "with space": "passed",
    "set_up": "Failed",
    "needs_set_up": "Not Run: Fixture dependency failed",
}


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source, build = os.path.join(tmp, "source"), os.path.join(tmp, "build")
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        subprocess.run(["cmake", "-S", source, "-B", build], check=True,
                       stdout=subprocess.DEVNULL)
        report = os.path.join(tmp, "report.xml")
        subprocess.run(["ctest", "--test-dir", build, "-j", "4", "--output-junit", report],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        r = subprocess.run([sys.executable, str(SCRIPT), report, "build/x", build],
                           capture_output=True, text=True)
        got = {}
        for line in r.stdout.splitlines():
            fields = line.split("\t")
            if len(fields) != 4 or fields[1] != "build/x" or not re.fullmatch(r"\d+\.\d\d",
                                                                               fields[0]):
                failures.append(f"line {line!r}: want seconds, tree, name, result")
                continue
            got[fields[2]] = fields[3]
            if fields[2] == "runs_out" and float(fields[0]) < 1:
                failures.append(f"runs_out after {fields[0]} s, under its time limit")
        if r.returncode != 0:
            failures.append(f"status {r.returncode}: {r.stderr}")
        for name in sorted(set(WANT) | set(got)):
            if got.get(name) != WANT.get(name):
                failures.append(f"{name}: {got.get(name)!r}, want {WANT.get(name)!r}")

        r = subprocess.run([sys.executable, str(SCRIPT), os.path.join(tmp, "none.xml"),
                            "build/x", build], capture_output=True, text=True)
        if r.returncode == 0 or r.stdout or "cannot read" not in r.stderr:
            failures.append(f"no report: status {r.returncode}, {r.stdout!r}, {r.stderr!r}")

    for f in failures:
        print("FAIL", f)
    print(f"ctest_results: {len(WANT)} tests and a missing report, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
