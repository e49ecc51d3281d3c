"""Builds the Debian package twice with scripts/package.sh and checks it.

The two builds run side by side in scratch folders of different names; the
second starts two seconds after the first, with another umask, time zone and
locale. Their packages must match byte for byte, name none of the folders
they were built in, pass lintian and carry Debian's hardening.

Run by CTest with /usr/bin/python3; the settings come from the environment
that tests/packaging/CMakeLists.txt gives the test.
"""

import io
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tarfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import run_result  # noqa: E402

SOURCE = pathlib.Path(os.environ["DRENLOW_SOURCE_DIR"])
WORK = pathlib.Path(os.environ["DRENLOW_WORK"])
VERSION = os.environ["DRENLOW_VERSION"]
BUILD_DEADLINE_S = 420
SECOND_START_GAP_S = 2

# What Debian 12's dpkg-buildflags gives with hardening=+all on amd64:
# format checks, fortified libc calls (which need optimisation), the strong
# stack protector; the linker's full RELRO with immediate binding, and
# position independence, which the compiler does by default.
HARDENING_COMPILE_FLAGS = [
    "-Wformat", "-Werror=format-security", "-D_FORTIFY_SOURCE=2", "-fstack-protector-strong",
]

# Each build: its scratch folder's name, and how its environment differs.
BUILDS = [
    ("first", {"TZ": "UTC", "LC_ALL": "C.UTF-8"}, 0o022),
    ("second-build-with-a-longer-name", {"TZ": "Asia/Kolkata", "LC_ALL": "C"}, 0o002),
]


def ar_members(data):
    """(name, mtime, uid, gid, mode, body) of each member of an ar archive."""
    if not data.startswith(b"!<arch>\n"):
        raise AssertionError("not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        if header[58:60] != b"`\n":
            raise AssertionError(f"bad ar header at {at}")
        size = int(header[48:58])
        body = data[at + 60:at + 60 + size]
        members.append((header[0:16].decode().strip().rstrip("/"), int(header[16:28]),
                        int(header[28:34]), int(header[34:40]), int(header[40:48], 8), body))
        at += 60 + size + (size % 2)
    return members


# A member's name ends in the packer's choice of compression, which dpkg-deb
# reads whatever it is (CMake 4.3's CPack packs the control files with xz).
CONTROL_MEMBER = re.compile(r"^control\.tar(\.(gz|xz|zst))?$")
DATA_MEMBER = re.compile(r"^data\.tar(\.(gz|xz|zst|bz2|lzma))?$")


def tar_entries(deb, part):
    """{name: (mode, uid, gid, mtime, size, bytes)} of the package's control
    or data archive, uncompressed by dpkg-deb itself."""
    option = {"control": "--ctrl-tarfile", "data": "--fsys-tarfile"}[part]
    data = subprocess.run(["dpkg-deb", option, str(deb)], capture_output=True, timeout=120,
                          check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return {e.name: (e.mode, e.uid, e.gid, e.mtime, e.size,
                         archive.extractfile(e).read() if e.isfile() else None)
                for e in archive}


def first_difference(a, b):
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return (f"{len(a)} and {len(b)} bytes, first differing at byte {at}: "
            f"{a[max(0, at - 16):at + 32]!r} and {b[max(0, at - 16):at + 32]!r}")


class Build:
    def __init__(self, name, env_changes, umask):
        self.root = WORK / name
        self.build = self.root / "build"
        self.out = self.root / "out"
        self.log = self.root / "package.log"
        self.env = {**os.environ, **env_changes,
                    "DRENLOW_PACKAGE_BUILD": str(self.build), "CMAKE_BUILD_PARALLEL_LEVEL": "2"}
        self.umask = umask
        self.process = None

    def start(self):
        self.root.mkdir(parents=True)
        self.started = time.monotonic()
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["sh", "-c", f"umask {self.umask:03o}; exec \"$0\" \"$@\"",
                 str(SOURCE / "scripts" / "package.sh"), str(self.out),
                 "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                env=self.env, stdout=log, stderr=subprocess.STDOUT)

    def finish(self, deadline):
        try:
            status = self.process.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError(f"{self.root.name}: package.sh still running at the deadline")
        self.seconds = time.monotonic() - self.started
        if status != 0:
            raise AssertionError(f"{self.root.name}: package.sh exited with {status}\n"
                                 + self.log.read_text(errors="replace")[-4000:])
        debs = sorted(self.out.glob("*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"{self.root.name}: expected one package, found {debs}")
        self.deb = debs[0]


class PackageBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        cls.builds = [Build(*settings) for settings in BUILDS]
        first, second = cls.builds
        began = time.monotonic()
        first.start()
        # The second starts once the clock has moved on, so that nothing taken
        # from the time of the build can match by chance.
        while time.monotonic() < began + SECOND_START_GAP_S:
            time.sleep(0.1)
        second.start()
        deadline = began + BUILD_DEADLINE_S
        try:
            for build in cls.builds:
                build.finish(deadline)
        finally:
            for build in cls.builds:
                if build.process and build.process.poll() is None:
                    build.process.kill()
                    build.process.wait()
        print(f"package builds took {first.seconds:.1f} s and {second.seconds:.1f} s, "
              f"{time.monotonic() - began:.1f} s together", file=sys.stderr)
        cls.deb = first.deb
        cls.unpacked = WORK / "unpacked"
        run_result("dpkg-deb", "-x", cls.deb, cls.unpacked)
        run_result("dpkg-deb", "-e", cls.deb, cls.unpacked / "DEBIAN")
        cls.program = cls.unpacked / "usr" / "bin" / "Drenlow"

    def test_both_builds_give_the_same_contents_and_bytes(self):
        # The files inside first, as dpkg unpacks them, to say where to look.
        inside = []
        for part in ("control", "data"):
            entries = [tar_entries(build.deb, part) for build in self.builds]
            for entry in sorted(set(entries[0]) | set(entries[1])):
                one, two = entries[0].get(entry), entries[1].get(entry)
                if one != two:
                    what = ("only in one" if one is None or two is None else
                            f"header {one[:5]} and {two[:5]}" if one[:5] != two[:5] else
                            f"contents ({first_difference(one[5], two[5])})")
                    inside.append(f"{part}:{entry}: {what}")
        self.assertEqual(inside, [], f"{self.builds[0].deb} and {self.builds[1].deb} hold "
                         "different files")
        # Then the package's own bytes: the same files packed alike.
        first, second = (build.deb.read_bytes() for build in self.builds)
        if first != second:
            members = list(zip(ar_members(first), ar_members(second)))
            self.fail(f"{self.builds[0].deb} and {self.builds[1].deb} differ in "
                      f"{[a[0] for a, b in members if a != b]} though the files inside are the "
                      "same")

    def test_no_folder_of_the_builds_is_named_inside(self):
        folders = [str(SOURCE)] + [str(path) for build in self.builds
                                   for path in (build.build, build.out)]
        for path in sorted(self.unpacked.rglob("*")):
            if not path.is_file():
                continue
            data = path.read_bytes()
            for folder in folders:
                with self.subTest(file=str(path.relative_to(self.unpacked)), folder=folder):
                    self.assertNotIn(folder.encode(), data)

    def test_every_time_inside_is_the_commit_time(self):
        result = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct", "--", "."],
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0 or not result.stdout.strip():
            self.skipTest("the source tree is not a git checkout")
        commit_time = int(result.stdout)
        members = ar_members(self.deb.read_bytes())
        names = [m[0] for m in members]
        self.assertEqual(len(names), 3, names)
        self.assertEqual(names[0], "debian-binary")
        self.assertRegex(names[1], CONTROL_MEMBER)
        self.assertRegex(names[2], DATA_MEMBER)
        for name, mtime, uid, gid, _mode, body in members:
            with self.subTest(member=name):
                self.assertEqual((mtime, uid, gid), (commit_time, 0, 0))
                if name.endswith(".gz"):
                    # A gzip header's own time: none, or the commit's.
                    self.assertIn(int.from_bytes(body[4:8], "little"), (0, commit_time))
        for part in ("control", "data"):
            for entry, (_mode, uid, gid, mtime, *_) in tar_entries(self.deb, part).items():
                with self.subTest(member=part, entry=entry):
                    self.assertEqual((mtime, uid, gid), (commit_time, 0, 0))

    def test_lintian_reports_no_error_warning_or_hardening_gap(self):
        result = subprocess.run(["lintian", "--pedantic", "--display-info", self.deb],
                                capture_output=True, text=True, timeout=300)
        lines = result.stdout.splitlines()
        problems = [line for line in lines
                    if line.startswith(("E:", "W:")) or "hardening-" in line]
        self.assertEqual(problems, [], result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_output_names_the_placeholder_settings_and_how_to_set_them(self):
        # The builds take every default, all of them at example.org.
        log = self.builds[0].log.read_text(errors="replace")
        notice = [line for line in log.splitlines() if "placeholders" in line]
        self.assertEqual(len(notice), 1, log[-4000:])
        self.assertIn("-D<name>=<value>", notice[0])
        named = {line.split()[1].split("=")[0] for line in log.splitlines()
                 if line.startswith("package:     ")}
        self.assertEqual(named, {"DRENLOW_MATRIX_ROOM", "DRENLOW_CHAT_SERVICE_URL",
                                 "DRENLOW_ARCHIVE_URL", "DRENLOW_FORUM_URL", "DRENLOW_GIT_URL",
                                 "DRENLOW_APP_ID", "DRENLOW_HOMEPAGE_URL",
                                 "DRENLOW_SCREENSHOT_URL", "DRENLOW_PACKAGE_MAINTAINER"})

    def test_changelog_names_this_version(self):
        changelog = self.unpacked / "usr/share/doc/drenlow/changelog.gz"
        version = run_result("dpkg-parsechangelog", "-l", changelog, "-S", "Version").stdout.strip()
        control = run_result("dpkg-deb", "-f", self.deb, "Version").stdout.strip()
        self.assertEqual((version, control), (VERSION, VERSION))

    def test_program_is_hardened(self):
        header = run_result("readelf", "-hW", self.program).stdout
        dynamic = run_result("readelf", "-dW", self.program).stdout
        segments = run_result("readelf", "-lW", self.program).stdout
        symbols = run_result("readelf", "--dyn-syms", "-W", self.program).stdout
        notes = run_result("readelf", "-nW", self.program).stdout
        sections = run_result("readelf", "-SW", self.program).stdout
        flags_1 = [line for line in dynamic.splitlines() if "(FLAGS_1)" in line]
        flags = [line for line in dynamic.splitlines() if "(FLAGS)" in line]
        cases = [
            ("position independent executable",
             "DYN" in header and any("PIE" in line for line in flags_1)),
            ("read-only relocations", "GNU_RELRO" in segments),
            ("immediate binding", any("BIND_NOW" in line for line in flags)
             or any(" NOW" in line for line in flags_1)),
            ("stack protector", re.search(r"\bUND\s+__stack_chk_fail\b", symbols) is not None),
            ("build id for debug symbols", "Build ID:" in notes),
            ("no compiler comment", " .comment " not in sections),
        ]
        for name, holds in cases:
            with self.subTest(name):
                self.assertTrue(holds)

    def test_every_compile_gets_the_hardening_flags(self):
        build = self.builds[0].build
        commands = json.loads((build / "compile_commands.json").read_text())
        self.assertTrue(commands)
        for entry in commands:
            arguments = shlex.split(entry["command"])
            with self.subTest(file=entry["file"]):
                for flag in HARDENING_COMPILE_FLAGS:
                    self.assertIn(flag, arguments)
                optimisation = [a for a in arguments if a.startswith("-O")]
                self.assertEqual(optimisation[-1:], ["-O2"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
