"""Runs scripts/install-deps.sh as a user who is not root.

Usage: install_deps_test.py <install-deps.sh>
A copy of the script runs as `nobody` when this test runs as root, with a
PATH of its own: without sudo, or with a stand-in sudo that only records
what it is asked to run. DRENLOW_EXTRA_PACKAGES adds a package that is not
installed and one that is, so something is always missing.
"""

import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(sys.argv.pop(1)).resolve()
ABSENT = "drenlow-test-absent-package"
PRESENT = "dpkg"
# What the script may call, besides sudo.
TOOLS = ["sh", "dpkg-query", "grep", "id"]
RECORDING_SUDO = """#!/bin/sh
for word in "$@"; do printf '%s\\n' "$word"; done >> "$SUDO_LOG"
printf '\\n' >> "$SUDO_LOG"
"""


def installed(package):
    """Whether dpkg has the package installed, asked through dpkg itself."""
    result = subprocess.run(["dpkg", "-s", package], capture_output=True, text=True, timeout=60)
    return result.returncode == 0 and "Status: install ok installed" in result.stdout


class InstallDepsWithoutRootTest(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="drenlow-install-deps."))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.scratch.chmod(0o755)
        self.bin = self.scratch / "bin"
        self.bin.mkdir()
        for tool in TOOLS:
            (self.bin / tool).symlink_to(shutil.which(tool))
        self.sudo_log = self.scratch / "sudo.log"
        # A copy, as `nobody` may not be let into the source tree.
        self.script = self.scratch / SCRIPT.name
        shutil.copy(SCRIPT, self.script)

    def add_recording_sudo(self):
        sudo = self.bin / "sudo"
        sudo.write_text(RECORDING_SUDO)
        sudo.chmod(0o755)
        self.sudo_log.touch()
        self.sudo_log.chmod(0o666)

    def run_script(self):
        as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        env = {"PATH": str(self.bin), "SUDO_LOG": str(self.sudo_log),
               "DRENLOW_EXTRA_PACKAGES": f"{ABSENT} {PRESENT}", "LC_ALL": "C"}
        return subprocess.run(as_user + ["env", "-i", *(f"{k}={v}" for k, v in env.items()),
                                         str(self.bin / "sh"), str(self.script)],
                              capture_output=True, text=True, timeout=60)

    def assert_names_only_missing_packages(self, packages):
        self.assertIn(ABSENT, packages)
        self.assertNotIn(PRESENT, packages)
        for package in packages:
            with self.subTest(package=package):
                self.assertFalse(installed(package), f"{package} is installed")

    def test_without_sudo_it_names_the_missing_packages_and_the_command(self):
        result = self.run_script()
        output = result.stdout + result.stderr
        self.assertNotEqual(result.returncode, 0, output)
        self.assertNotIn("not found", output)
        commands = [line.strip() for line in output.splitlines() if "apt-get install" in line]
        self.assertEqual(len(commands), 1, output)
        words = shlex.split(commands[0].split("&&")[-1])
        self.assertEqual(words[:4], ["DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y"],
                         output)
        self.assert_names_only_missing_packages(words[4:])
        missing_line = [line for line in output.splitlines() if "missing" in line]
        self.assertTrue(missing_line, output)
        self.assertIn(ABSENT, missing_line[0].split())

    def test_with_sudo_it_installs_the_missing_packages_noninteractively(self):
        self.add_recording_sudo()
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        calls = [call.split("\n") for call in self.sudo_log.read_text().split("\n\n") if call]
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], ["apt-get", "update"])
        self.assertEqual(calls[1][:5],
                         ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y"])
        self.assert_names_only_missing_packages(calls[1][5:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
