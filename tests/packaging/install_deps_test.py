"""Runs scripts/install-deps.sh as a user who is not root, and checks its sets.

Usage: install_deps_test.py <install-deps.sh>
Each run of the script is given its release and its archive: an
os-release file (DRENLOW_OS_RELEASE) and a stand-in apt-cache on its PATH
that answers `apt-cache policy` from a table of candidates, so a case reads
neither this machine's release nor its package lists. A copy of the script
runs as `nobody` when this test runs as root, without sudo, or with a
stand-in sudo that only records what it is asked to run.
DRENLOW_EXTRA_PACKAGES adds a package that is not installed and one that is,
so something is always missing: one the archive lacks, or one it has. The
run set is held against what the build in DRENLOW_BUILD_DIR used to make the
program: the owner of every header, library and tool must come with the set.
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
AVAILABLE = "drenlow-test-archive-package"
PRESENT = "dpkg"
# What the script may call, besides sudo and apt-cache.
TOOLS = ["sh", "dpkg-query", "grep", "id", "sed", "awk", "head"]
RECORDING_SUDO = """#!/bin/sh
for word in "$@"; do printf '%s\\n' "$word"; done >> "$SUDO_LOG"
printf '\\n' >> "$SUDO_LOG"
"""
# `apt-cache policy NAME...` as apt answers it, from $DRENLOW_TEST_ARCHIVE:
# "name candidate" a line, "*" standing for every name not listed.
ARCHIVE_APT_CACHE = """#!/bin/sh
[ "$1" = policy ] || { echo "stand-in apt-cache: only policy is answered" >&2; exit 100; }
shift
for name in "$@"; do
    candidate=$(awk -v name="$name" '$1 == name { print $2; found = 1; exit }
        $1 == "*" { other = $2 } END { if (!found && other != "") print other }' "$DRENLOW_TEST_ARCHIVE")
    if [ -n "$candidate" ]; then
        printf '%s:\\n  Installed: (none)\\n  Candidate: %s\\n  Version table:\\n' "$name" "$candidate"
    else
        echo "N: Unable to locate package $name" >&2
    fi
done
"""


def os_release(pretty, version_id, codename, os_id="debian"):
    version = f'VERSION_ID="{version_id}"\n' if version_id else ""
    return (f'PRETTY_NAME="{pretty}"\nNAME="{pretty.split(" ")[0]}"\n{version}'
            f"VERSION_CODENAME={codename}\nID={os_id}\n")


# Each release as it names itself, the version of the `clang` its archive
# ships, and the sanitizer runtime that belongs to it: from the archives of
# Debian 12, 13 and testing (which has no VERSION_ID), and a release this
# script was never told of.
RELEASES = [
    ("bookworm", os_release("Debian GNU/Linux 12 (bookworm)", "12", "bookworm"),
     "1:14.0-55.7~deb12u1", "libclang-rt-14-dev"),
    ("trixie", os_release("Debian GNU/Linux 13 (trixie)", "13", "trixie"),
     "1:19.0-63", "libclang-rt-19-dev"),
    ("testing", os_release("Debian GNU/Linux forky/sid", None, "forky"),
     "1:21.1.8-74", "libclang-rt-21-dev"),
    ("noble", os_release("Ubuntu 24.04 LTS", "24.04", "noble", "ubuntu"),
     "1:18.0-59~exp2", "libclang-rt-18-dev"),
]
TRIXIE = RELEASES[1]


def archive(clang, *others):
    """The archive's answer: clang's candidate (None: no clang), the absent
    package missing, and every other name at some version."""
    lines = [f"clang {clang or '(none)'}", f"{ABSENT} (none)", "* 1.0-1", *others]
    return "\n".join(lines) + "\n"


def stand_ins(directory, release, answer):
    """An os-release file and a bin folder with the archive's apt-cache, in
    directory; the environment that points the script at them."""
    directory.mkdir(exist_ok=True)
    bin_dir = directory / "archive-bin"
    bin_dir.mkdir(exist_ok=True)
    apt_cache = bin_dir / "apt-cache"
    apt_cache.write_text(ARCHIVE_APT_CACHE)
    apt_cache.chmod(0o755)
    (directory / "archive").write_text(answer)
    (directory / "os-release").write_text(release)
    for path in directory.iterdir():
        path.chmod(0o755 if path.is_dir() else 0o644)
    apt_cache.chmod(0o755)
    return bin_dir, {"DRENLOW_OS_RELEASE": str(directory / "os-release"),
                     "DRENLOW_TEST_ARCHIVE": str(directory / "archive")}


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

    def run_script(self, missing=ABSENT, release=TRIXIE[1], answer=archive(TRIXIE[2])):
        as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        archive_bin, archive_env = stand_ins(self.scratch / "release", release, answer)
        env = {"PATH": f"{self.bin}:{archive_bin}", "SUDO_LOG": str(self.sudo_log),
               "DRENLOW_EXTRA_PACKAGES": f"{missing} {PRESENT}", "LC_ALL": "C", **archive_env}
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
        self.add_recording_sudo()
        result = self.run_script(missing=AVAILABLE)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        calls = self.sudo_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], ["apt-get", "update"])
        self.assertEqual(calls[1][:5],
                         ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y"])
        self.assertIn(AVAILABLE, calls[1][5:])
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

    def test_an_archive_without_clang_is_read_anew_then_named_and_nothing_is_installed(self):
        # With sudo the lists are read once more (a fresh system has not read
        # them); without it the script says how to.
        for sudo in [False, True]:
            with self.subTest(sudo=sudo):
                if sudo:
                    self.add_recording_sudo()
                release = RELEASES[2][1]
                result = self.run_script(missing=AVAILABLE, release=release, answer=archive(None))
                output = result.stdout + result.stderr
                self.assertNotEqual(result.returncode, 0, output)
                named = [line for line in output.splitlines() if "nothing was installed" in line]
                self.assertEqual(len(named), 1, output)
                self.assertIn("Debian GNU/Linux forky/sid", named[0])
                self.assertIn("no installable clang", named[0])
                self.assertIn("libclang-rt-N-dev", named[0])
                if sudo:
                    self.assertEqual(self.sudo_calls(), [["apt-get", "update"]])
                else:
                    self.assertIn("apt-get update", output)
                    self.assertNotIn("apt-get install", output)

    def test_each_release_installs_the_sanitizer_runtime_of_its_clang(self):
        self.add_recording_sudo()
        for name, release, clang, runtime in RELEASES:
            with self.subTest(release=name):
                self.sudo_log.write_text("")
                result = self.run_script(missing=AVAILABLE, release=release, answer=archive(clang))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                calls = self.sudo_calls()
                self.assertEqual(calls[0], ["apt-get", "update"])
                installs = [word for call in calls[1:] for word in call]
                self.assertEqual(sorted(w for w in installs if w.startswith("libclang-rt-")),
                                 [] if installed(runtime) else [runtime], calls)


def package_set(name, release=None, answer=None, check=True):
    """The set's names as `--list` prints them; with a release and an archive
    answer given, as that release's archive would make them."""
    env = dict(os.environ)
    if release is not None:
        scratch = pathlib.Path(tempfile.mkdtemp(prefix="drenlow-install-deps."))
        try:
            archive_bin, archive_env = stand_ins(scratch, release, answer)
            env.update(archive_env, PATH=f"{archive_bin}:{env['PATH']}")
            result = subprocess.run(["sh", str(SCRIPT), "--list", name], env=env,
                                    capture_output=True, text=True, timeout=60)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    else:
        result = subprocess.run(["sh", str(SCRIPT), "--list", name], env=env,
                                capture_output=True, text=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError(f"--list {name} failed: {result.stderr}")
    return result if not check else set(result.stdout.split())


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

    def test_each_release_lists_the_sanitizer_runtime_of_its_clang(self):
        for name, release, clang, runtime in RELEASES:
            with self.subTest(release=name):
                test = package_set("test", release, archive(clang))
                self.assertIn("clang", test)
                self.assertEqual(sorted(p for p in test if p.startswith("libclang-rt-")), [runtime])
                self.assertLessEqual(package_set("package", release, archive(clang)), test)

    def test_kwin_6_brings_the_svg_plugin_of_its_qt(self):
        # kwin-wayland's candidate in each archive: KWin 5.27 (Debian 12) on
        # Qt 5, whose plugin comes with it; KWin 6 (13, testing) on Qt 6.
        for kwin, plugins in (("4:5.27.5-2", []), ("4:6.3.6-2", ["qt6-svg-plugins"]),
                              ("4:6.7.0-1", ["qt6-svg-plugins"])):
            with self.subTest(kwin=kwin):
                test = package_set("test", TRIXIE[1], archive(TRIXIE[2], f"kwin-wayland {kwin}"))
                self.assertEqual(sorted(p for p in test if "svg" in p), plugins)
                self.assertIn("kwin-wayland", test)

    def test_an_archive_without_clang_lists_no_test_set_but_the_run_set(self):
        release = RELEASES[2][1]
        result = package_set("test", release, archive(None), check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(result.stdout, "")
        self.assertIn("no installable clang", result.stderr)
        self.assertIn("libclang-rt-N-dev", result.stderr)
        self.assertEqual(package_set("run", release, archive(None)), package_set("run"))

    def test_unknown_set_is_refused(self):
        result = subprocess.run(["sh", str(SCRIPT), "--list", "everything"],
                                capture_output=True, text=True, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("usage", result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
