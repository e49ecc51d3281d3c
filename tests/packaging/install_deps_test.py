"""Runs scripts/install-deps.sh as a user who is not root, and checks its sets.

Usage: install_deps_test.py <install-deps.sh>
A copy of the script runs as `nobody` when this test runs as root, with a
PATH of its own: without sudo, or with a stand-in sudo that only records
what it is asked to run. DRENLOW_EXTRA_PACKAGES adds a package that is not
installed and one that is, so something is always missing: one the archive
lacks, or one it has. DRENLOW_OS_RELEASE stands in for /etc/os-release.
The run set is held against what the build in DRENLOW_BUILD_DIR used to
make the program: the owner of every header, library and tool must come
with the set.
"""

import glob
import os
import pathlib
import re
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
TOOLS = ["sh", "dpkg-query", "grep", "id", "sed", "awk", "apt-cache"]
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

    def run_script(self, missing=ABSENT, os_release=None):
        as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        env = {"PATH": str(self.bin), "SUDO_LOG": str(self.sudo_log),
               "DRENLOW_EXTRA_PACKAGES": f"{missing} {PRESENT}", "LC_ALL": "C"}
        if os_release is not None:
            release = self.scratch / "os-release"
            release.write_text(os_release)
            env["DRENLOW_OS_RELEASE"] = str(release)
        return subprocess.run(as_user + ["env", "-i", *(f"{k}={v}" for k, v in env.items()),
                                         str(self.bin / "sh"), str(self.script)],
                              capture_output=True, text=True, timeout=60)

    def sudo_calls(self):
        return [call.split("\n") for call in self.sudo_log.read_text().split("\n\n") if call]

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
        available = available_uninstalled_package()
        if available is None:
            self.skipTest("the archive's lists name no package that is not installed")
        self.add_recording_sudo()
        result = self.run_script(missing=available)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        calls = self.sudo_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], ["apt-get", "update"])
        self.assertEqual(calls[1][:5],
                         ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y"])
        self.assertIn(available, calls[1][5:])
        for package in calls[1][5:]:
            with self.subTest(package=package):
                self.assertFalse(installed(package), f"{package} is installed")

    def test_a_name_the_archive_lacks_stops_it_before_anything_is_installed(self):
        self.add_recording_sudo()
        result = self.run_script()
        output = result.stdout + result.stderr
        self.assertNotEqual(result.returncode, 0, output)
        self.assertEqual(self.sudo_calls(), [["apt-get", "update"]])
        named = [line for line in output.splitlines() if "nothing was installed" in line]
        self.assertEqual(len(named), 1, output)
        self.assertIn(ABSENT, named[0].replace(";", " ").split())

    def test_a_release_it_does_not_know_is_named_and_nothing_is_installed(self):
        self.add_recording_sudo()
        result = self.run_script(os_release='ID=ubuntu\nVERSION_ID="24.04"\n'
                                            'PRETTY_NAME="Ubuntu 24.04 LTS"\n')
        output = result.stdout + result.stderr
        self.assertNotEqual(result.returncode, 0, output)
        self.assertEqual(self.sudo_calls(), [])
        self.assertIn("Ubuntu 24.04 LTS is not a release this script knows", output)
        self.assertIn("libclang-rt-N-dev", output)


def available_uninstalled_package():
    """A package the archive's lists have and this system has not installed."""
    for package in ["hello", "cowsay", "sl", "fortune-mod", "figlet", "tree"]:
        result = subprocess.run(["apt-cache", "policy", package], capture_output=True, text=True,
                                timeout=60, env={**os.environ, "LC_ALL": "C"})
        candidate = re.search(r"^  Candidate: (\S+)", result.stdout, re.MULTILINE)
        if candidate and candidate.group(1) != "(none)" and not installed(package):
            return package
    return None


def package_set(name, os_release=None):
    env = dict(os.environ)
    if os_release is not None:
        env["DRENLOW_OS_RELEASE"] = os_release
    result = subprocess.run(["sh", str(SCRIPT), "--list", name], env=env,
                            capture_output=True, text=True, timeout=60, check=True)
    return set(result.stdout.split())


def depends_closure(packages, recommends):
    """Every package the given ones bring, by apt's record of their dependencies."""
    options = ["--recurse", "--no-suggests", "--no-conflicts", "--no-breaks", "--no-replaces",
               "--no-enhances"] + ([] if recommends else ["--no-recommends"])
    result = subprocess.run(["apt-cache", "depends", *options, *sorted(packages)],
                            capture_output=True, text=True, timeout=60, check=True)
    return {line.strip() for line in result.stdout.splitlines()
            if line and not line.startswith((" ", "<"))}


def essential_packages():
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Essential}\\n"],
                            capture_output=True, text=True, timeout=60, check=True)
    return {line.split()[0] for line in result.stdout.splitlines() if line.endswith(" yes")}


def owners(paths):
    """The package of each path, as dpkg knows it ({path: package})."""
    result = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True, timeout=60)
    owner = {}
    for line in result.stdout.splitlines():
        packages, path = line.split(": ", 1)
        owner[path] = packages.split(", ")[0].split(":")[0]
    return owner


def program_build_inputs(build_dir):
    """The system files the program's own targets were made from: the headers
    the compiler read, the libraries the link named and the build's tools."""
    inputs = set()
    # The program's targets are the top folder's; the tests' live below it.
    for depfile in glob.glob(str(build_dir / "CMakeFiles" / "*.dir" / "**" / "*.o.d"),
                             recursive=True):
        text = pathlib.Path(depfile).read_text().replace("\\\n", " ")
        inputs.update(word for word in text.split(":", 1)[1].split() if word.startswith("/usr/"))
    link = (build_dir / "CMakeFiles" / "Drenlow.dir" / "link.txt").read_text().split()
    inputs.update(word for word in link if word.startswith("/usr/"))
    for name in (word[2:] for word in link if word.startswith("-l")):
        found = glob.glob(f"/usr/lib/*/lib{name}.so") + glob.glob(f"/usr/lib/lib{name}.so")
        if not found:
            raise AssertionError(f"no library file for -l{name}")
        inputs.add(found[0])
    cache = (build_dir / "CMakeCache.txt").read_text()
    for variable in ["CMAKE_COMMAND", "CMAKE_CXX_COMPILER", "CMAKE_MAKE_PROGRAM", "CMAKE_STRIP",
                     "PKG_CONFIG_EXECUTABLE", "wxWidgets_CONFIG_EXECUTABLE",
                     "DRENLOW_PARSECHANGELOG", "DRENLOW_GZIP"]:
        match = re.search(rf"^{variable}:[A-Z]+=(.+)$", cache, re.MULTILINE)
        if not match:
            raise AssertionError(f"{variable} is not in the build's cache")
        inputs.add(os.path.realpath(match.group(1)))
    return inputs


class InstallSetsTest(unittest.TestCase):
    # Tools only the tests, the benchmarks or packaging use.
    TEST_ONLY = ["valgrind", "weston", "lintian", "googletest", "libgtest-dev", "libgmock-dev",
                 "libbenchmark-dev", "clang", "xvfb", "xdotool", "openbox", "appstream"]

    def test_run_set_brings_everything_the_program_was_built_from(self):
        inputs = program_build_inputs(pathlib.Path(os.environ["DRENLOW_BUILD_DIR"]))
        owner = owners(sorted(inputs))
        # A file reached through a link (an alternative) belongs to the
        # package of the file it names; with /usr merged, dpkg may know it
        # under /bin or /lib.
        def other_names(path):
            target = os.path.realpath(path)
            return [target, re.sub(r"^/usr(?=/(bin|sbin|lib)\b)", "", target)]
        unowned = sorted(path for path in inputs if path not in owner)
        by_other_name = owners(sorted({name for path in unowned for name in other_names(path)}))
        for path in unowned:
            owner[path] = next((by_other_name[name] for name in other_names(path)
                                if name in by_other_name), None)
        self.assertEqual([path for path, package in owner.items() if not package], [],
                         "files no package owns")
        brought = depends_closure(package_set("run"), recommends=False) | essential_packages()
        needed = {}
        for path, package in owner.items():
            needed.setdefault(package, path)
        missing = {package: path for package, path in needed.items() if package not in brought}
        self.assertEqual(missing, {}, "packages the run set does not bring, with a file of each")

    def test_run_set_brings_no_test_tool_even_through_recommendations(self):
        brought = depends_closure(package_set("run"), recommends=True)
        self.assertEqual(sorted(brought & set(self.TEST_ONLY)), [])

    def test_each_set_holds_the_one_before_and_the_test_set_the_test_tools(self):
        run_set, package, test = (package_set(name) for name in ["run", "package", "test"])
        self.assertLessEqual(run_set, package)
        self.assertLessEqual(package, test)
        self.assertLessEqual(set(self.TEST_ONLY), test)

    def test_each_release_gets_the_sanitizer_runtime_of_its_clang(self):
        # Debian 12 has clang 14, Debian 13 clang 19.
        cases = [("12", "bookworm", "libclang-rt-14-dev"), ("13", "trixie", "libclang-rt-19-dev")]
        for version, codename, runtime in cases:
            with self.subTest(release=codename), tempfile.NamedTemporaryFile("w") as release:
                release.write(f'PRETTY_NAME="Debian GNU/Linux {version} ({codename})"\n'
                              f'VERSION_ID="{version}"\nVERSION_CODENAME={codename}\nID=debian\n')
                release.flush()
                test = package_set("test", release.name)
                self.assertIn(runtime, test)
                self.assertEqual(sorted(p for p in test if p.startswith("libclang-rt-")), [runtime])

    def test_unknown_set_is_refused(self):
        result = subprocess.run(["sh", str(SCRIPT), "--list", "everything"],
                                capture_output=True, text=True, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("usage", result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
