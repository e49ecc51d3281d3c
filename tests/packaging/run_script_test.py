"""Runs scripts/run.sh as a newcomer would, with stand-ins for the tools.

Usage: run_script_test.py <scripts folder>
A copy of run.sh and install-deps.sh runs in a scratch tree with a PATH of
its own, where apt-get, dpkg-query, sudo and cmake are stand-ins that record
each call; dpkg-query reports every package missing, and cmake's build makes
a stand-in program that records how it was started. So the test sees what
run.sh would install, configure, build and launch, and installs nothing.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(sys.argv.pop(1)).resolve()
# What run.sh, install-deps.sh and the stand-ins may call for real.
TOOLS = ["sh", "dirname", "grep", "id", "env", "nproc", "basename", "cp", "mkdir", "sed", "awk"]
# Each stand-in writes its name and arguments, one a line, and a blank line.
RECORD = """#!/bin/sh
{ printf '%s\\n' "$(basename "$0")"; for word in "$@"; do printf '%s\\n' "$word"; done
  printf '\\n'; } >> "$CALLS"
"""
STANDINS = {
    "apt-get": RECORD,
    "dpkg-query": RECORD + "exit 1\n",
    "sudo": "#!/bin/sh\nexec \"$@\"\n",
    # The archive has every package (a query: not recorded).
    "apt-cache": """#!/bin/sh
shift
for p in "$@"; do printf '%s:\\n  Installed: (none)\\n  Candidate: 1.0\\n' "$p"; done
""",
    # The configure makes the build folder and the build the program, itself
    # a recording stand-in.
    "cmake": RECORD + """case $1 in
    -S) mkdir -p "$4" ;;
    --build) cp "$0.program" "$2/Drenlow" ;;
esac
""",
    "cmake.program": RECORD.replace('"$(basename "$0")"', "Drenlow"),
}
# Tools only the tests, the benchmarks or packaging use: none belongs in the
# run set, directly or through what its packages recommend.
TEST_ONLY = ["valgrind", "weston", "lintian", "googletest", "libgtest-dev", "libgmock-dev",
             "libbenchmark-dev", "clang", "xvfb", "xdotool", "openbox", "at-spi2-core"]
NO_DISPLAY = [("nothing set", {}), ("both empty", {"DISPLAY": "", "WAYLAND_DISPLAY": ""})]
DISPLAYS = [("X", {"DISPLAY": ":7"}), ("Wayland", {"WAYLAND_DISPLAY": "wayland-7"})]


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="drenlow-run-script."))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.tree = self.scratch / "tree"
        (self.tree / "scripts").mkdir(parents=True)
        for script in ["run.sh", "install-deps.sh"]:
            shutil.copy(SCRIPTS / script, self.tree / "scripts" / script)
        self.bin = self.scratch / "bin"
        self.bin.mkdir()
        for tool in TOOLS:
            (self.bin / tool).symlink_to(shutil.which(tool))
        for name, text in STANDINS.items():
            (self.bin / name).write_text(text)
            (self.bin / name).chmod(0o755)
        self.calls_log = self.scratch / "calls"
        self.calls_log.touch()

    def run_script(self, display, *arguments):
        env = {"PATH": str(self.bin), "CALLS": str(self.calls_log), "LC_ALL": "C", **display}
        return subprocess.run(["env", "-i", *(f"{k}={v}" for k, v in env.items()),
                               str(self.bin / "sh"), str(self.tree / "scripts" / "run.sh"),
                               *arguments],
                              capture_output=True, text=True, timeout=30)

    def calls(self):
        """Each recorded call as [tool, argument...], dpkg-query's left out."""
        return [call.split("\n") for call in self.calls_log.read_text().split("\n\n")
                if call and not call.startswith("dpkg-query\n")]

    def run_set(self):
        result = subprocess.run(["sh", str(SCRIPTS / "install-deps.sh"), "--list", "run"],
                                capture_output=True, text=True, timeout=30, check=True)
        return set(result.stdout.split())

    def test_without_a_display_it_says_so_and_runs_nothing(self):
        for name, display in NO_DISPLAY:
            with self.subTest(name):
                result = self.run_script(display)
                self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("display", result.stderr)
                self.assertIn("nothing was installed", result.stderr)
                self.assertEqual(self.calls_log.read_text(), "", "tools were called")

    def test_with_a_display_it_installs_the_run_set_builds_the_program_and_starts_it(self):
        build = str(self.tree / "build")
        for name, display in DISPLAYS:
            with self.subTest(name):
                self.calls_log.write_text("")
                result = self.run_script(display, "--verbose")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                calls = self.calls()
                self.assertEqual([call[0] for call in calls],
                                 ["apt-get", "apt-get", "cmake", "cmake", "Drenlow"], calls)
                update, install, configure, build_call, program = calls
                self.assertEqual(update, ["apt-get", "update"])
                self.assertEqual(install[:3], ["apt-get", "install", "-y"])
                self.assertEqual(set(install[3:]), self.run_set())
                for package in TEST_ONLY:
                    self.assertNotIn(package, install)
                self.assertEqual(configure, ["cmake", "-S", str(self.tree), "-B", build])
                self.assertEqual(build_call[:5], ["cmake", "--build", build, "--target", "Drenlow"])
                self.assertEqual(program, ["Drenlow", "--verbose"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
