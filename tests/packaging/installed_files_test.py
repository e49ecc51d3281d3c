"""Checks what `cmake --install` and the Debian package put on a machine.

Run by CTest with /usr/bin/python3 (Debian's, for its system tools), one
test class per CTest test; the settings come from the environment that
tests/packaging/CMakeLists.txt gives each test.
"""

import configparser
import datetime
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waits import run_result  # noqa: E402

BUILD_DIR = pathlib.Path(os.environ["DRENLOW_BUILD_DIR"])
STAGE = pathlib.Path(os.environ["DRENLOW_STAGE"])
WORK = pathlib.Path(os.environ["DRENLOW_WORK"])
APP_ID = os.environ["DRENLOW_APP_ID"]
VERSION = os.environ["DRENLOW_VERSION"]
TITLE_WORDS = "64\u2011Core Vantrel"
BINDIR = os.environ["DRENLOW_INSTALL_BINDIR"]
DATADIR = os.environ["DRENLOW_INSTALL_DATAROOTDIR"]
MANDIR = os.environ["DRENLOW_INSTALL_MANDIR"]
CHANGELOG = pathlib.Path(__file__).resolve().parents[2] / "packaging" / "changelog"

EXPECTED_FILES = {
    f"{BINDIR}/Drenlow",
    f"{BINDIR}/drenlow",
    f"{DATADIR}/applications/{APP_ID}.desktop",
    f"{DATADIR}/metainfo/{APP_ID}.metainfo.xml",
    f"{DATADIR}/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"{DATADIR}/doc/drenlow/copyright",
    f"{DATADIR}/doc/drenlow/changelog.gz",
    f"{MANDIR}/man1/Drenlow.1.gz",
    f"{MANDIR}/man1/drenlow.1.gz",
}
# The lowercase names Debian users type, each a link to the listing's name.
LINKS = {
    f"{BINDIR}/drenlow": "Drenlow",
    f"{MANDIR}/man1/drenlow.1.gz": "Drenlow.1.gz",
}


def files_under(root):
    return {str(path.relative_to(root)) for path in root.rglob("*") if not path.is_dir()}


def read_desktop_entry():
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    entry.read(STAGE / DATADIR / "applications" / f"{APP_ID}.desktop", encoding="utf-8")
    return entry["Desktop Entry"]


class InstallTest(unittest.TestCase):
    """Installs into the scratch prefix the other tests read."""

    def test_install_puts_exactly_the_program_and_its_desktop_files(self):
        shutil.rmtree(STAGE, ignore_errors=True)
        run_result(os.environ["DRENLOW_CMAKE"], "--install", BUILD_DIR, "--prefix", STAGE)
        self.assertEqual(files_under(STAGE), EXPECTED_FILES)

        program = STAGE / BINDIR / "Drenlow"
        self.assertTrue(os.access(program, os.X_OK), f"{program} is not executable")
        for name, target in LINKS.items():
            with self.subTest(link=name):
                self.assertEqual(os.readlink(STAGE / name), target)
        for name in EXPECTED_FILES - {f"{BINDIR}/Drenlow"} - set(LINKS):
            with self.subTest(file=name):
                mode = stat.S_IMODE((STAGE / name).stat().st_mode)
                self.assertFalse(mode & 0o111, f"{name} is executable")


class DesktopEntryTest(unittest.TestCase):
    def test_validator_reports_nothing(self):
        path = STAGE / DATADIR / "applications" / f"{APP_ID}.desktop"
        result = run_result("desktop-file-validate", path)
        self.assertEqual(result.stdout, "")

    def test_entry_starts_the_installed_program_with_the_installed_icon(self):
        entry = read_desktop_entry()
        cases = [
            ("program", (STAGE / BINDIR / entry["Exec"]).is_file()),
            ("icon", (STAGE / DATADIR / "icons/hicolor/scalable/apps"
                      / f"{entry['Icon']}.svg").is_file()),
            ("no terminal", entry["Terminal"] == "false"),
        ]
        for name, holds in cases:
            with self.subTest(name):
                self.assertTrue(holds, dict(entry))

    def test_launcher_shows_the_program_title_under_utility(self):
        entry = read_desktop_entry()
        self.assertEqual(entry["Name"], TITLE_WORDS)
        self.assertEqual(entry["Categories"], "Utility;")
        self.assertTrue(entry["Comment"].strip())
        self.assertNotIn("\n", entry["Comment"])

    def test_launcher_is_found_by_the_command_and_package_name(self):
        keywords = read_desktop_entry()["Keywords"].split(";")
        self.assertIn("drenlow", keywords)

    def test_icon_is_a_well_formed_svg(self):
        root = ElementTree.parse(
            STAGE / DATADIR / "icons/hicolor/scalable/apps" / f"{APP_ID}.svg").getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(root.get("viewBox"), "0 0 128 128")


def appstream_version():
    words = run_result("appstreamcli", "--version").stdout.split()
    return tuple(int(part) for part in words[-1].split(".")[:2])


class MetainfoTest(unittest.TestCase):
    path = STAGE / DATADIR / "metainfo" / f"{APP_ID}.metainfo.xml"

    def test_pedantic_validator_finds_only_the_capital_in_the_id(self):
        result = subprocess.run(
            ["appstreamcli", "validate", "--pedantic", "--no-net", "--no-color", self.path],
            capture_output=True, text=True, timeout=120)
        issues = [line.split()[2] for line in result.stdout.splitlines()
                  if line.startswith(("E:", "W:", "I:", "P:"))]
        # A reverse-DNS id ending in the program's capitalised name, as
        # GNOME's own applications have.
        expected = ["cid-contains-uppercase-letter"] if APP_ID != APP_ID.lower() else []
        # The developer is named in AppStream 1.0's form, which the 0.16
        # validator of Debian 12 does not know yet (and says so, as info).
        if appstream_version() < (1, 0):
            expected.append("unknown-tag")
        self.assertEqual(issues, expected, result.stdout)

    def test_release_is_the_package_version_on_the_changelog_day(self):
        releases = ElementTree.parse(self.path).getroot().findall("releases/release")
        self.assertEqual(len(releases), 1)
        changelog = run_result("dpkg-parsechangelog", "-l", CHANGELOG, "-S", "Timestamp").stdout
        day = datetime.datetime.fromtimestamp(int(changelog), datetime.timezone.utc)
        self.assertEqual(releases[0].attrib, {"version": VERSION, "date": day.strftime("%Y-%m-%d")})

    def test_component_belongs_to_the_installed_launcher(self):
        root = ElementTree.parse(self.path).getroot()
        launchable = root.find("launchable[@type='desktop-id']").text
        cases = [
            ("id", root.findtext("id"), APP_ID),
            ("launchable", launchable, f"{APP_ID}.desktop"),
            ("binaries", [b.text for b in root.findall("provides/binary")],
             ["Drenlow", "drenlow"]),
            ("name", root.findtext("name"), TITLE_WORDS),
            ("developer", [(d.get("id"), d.findtext("name")) for d in root.findall("developer")],
             [(APP_ID.rsplit(".", 1)[0], "The Drenlow developers")]),
            ("old developer name", root.findall("developer_name"), []),
            ("content rating", root.find("content_rating").get("type"), "oars-1.1"),
        ]
        for name, actual, expected in cases:
            with self.subTest(name):
                self.assertEqual(actual, expected)
        self.assertTrue((STAGE / DATADIR / "applications" / launchable).is_file())

    def test_screenshot_is_the_readme_one_at_a_web_address(self):
        image = ElementTree.parse(self.path).getroot().findtext(
            "screenshots/screenshot[@type='default']/image")
        self.assertTrue(image.startswith("https://"), image)
        self.assertTrue(image.endswith("/docs/screenshot.png"), image)


class ManPageTest(unittest.TestCase):
    path = STAGE / MANDIR / "man1" / "Drenlow.1.gz"

    def test_renders_without_warnings(self):
        # The way Debian's package checker looks for formatting faults.
        result = run_result("man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", self.path,
                            env={**os.environ, "LC_ALL": "C.UTF-8", "MANWIDTH": "80"})
        self.assertEqual(result.stderr, "")

    def test_name_line_is_what_apropos_finds(self):
        result = run_result("lexgrog", self.path)
        self.assertIn('"Drenlow - compose a 64-bit processor core mask"', result.stdout)

    def test_help_without_a_display_ends_as_the_page_says(self):
        page = run_result("man", "-l", self.path, env={**os.environ, "LC_ALL": "C.UTF-8",
                                                       "MANWIDTH": "1000"}).stdout
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([STAGE / BINDIR / "drenlow", "--help"], env=env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertIn("exits with status 255", page)
        message = "Unable to initialize GTK+, is DISPLAY set properly?"
        self.assertIn(f"\u201c{message}\u201d", page)
        self.assertEqual(result.stdout, "")
        self.assertEqual([line.split(": ", 1)[-1] for line in result.stderr.splitlines()],
                         [f"Error: {message}"])


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = WORK / "deb"
        shutil.rmtree(cls.out, ignore_errors=True)
        cls.out.mkdir(parents=True)
        run_result(os.environ["DRENLOW_CPACK"], "-G", "DEB", "-B", cls.out,
                   "--config", BUILD_DIR / "CPackConfig.cmake", cwd=BUILD_DIR)
        debs = sorted(cls.out.glob("*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one package, found {debs}")
        cls.deb = debs[0]

    def field(self, name):
        return run_result("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_control_data_names_the_package(self):
        architecture = run_result("dpkg", "--print-architecture").stdout.strip()
        cases = [
            ("Package", "drenlow"),
            ("Version", VERSION),
            ("Architecture", architecture),
            ("Section", "utils"),
        ]
        for name, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.field(name), expected)
        self.assertEqual(self.deb.name, f"drenlow_{VERSION}_{architecture}.deb")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
        self.assertTrue(self.field("Description").strip())

    def test_depends_on_the_wxwidgets_gtk_library_the_program_loads(self):
        libraries = run_result("ldd", STAGE / BINDIR / "Drenlow").stdout
        wx_gtk = [line.split("=>")[1].split()[0] for line in libraries.splitlines()
                  if "libwx_gtk3u_core" in line]
        self.assertEqual(len(wx_gtk), 1, libraries)
        owner = run_result("dpkg", "-S", os.path.realpath(wx_gtk[0])).stdout
        package = owner.split(":")[0].strip()

        depends = [alternative.split()[0]
                   for clause in self.field("Depends").split(",")
                   for alternative in clause.split("|")]
        self.assertIn(package, depends)

    def test_holds_exactly_the_installed_files(self):
        listing = run_result("dpkg-deb", "-c", self.deb).stdout.splitlines()
        packaged = {}
        for line in listing:
            parts = line.split(maxsplit=5)
            mode, owner, path = parts[0], parts[1], parts[5]
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                self.assertTrue(path.startswith("./usr/"), line)
                # A link is listed as "<path> -> <target>".
                packaged[path[len("./usr/"):].split(" -> ")[0]] = mode
        self.assertEqual(set(packaged), files_under(STAGE))
        for name, mode in packaged.items():
            with self.subTest(file=name):
                if name in LINKS:
                    expected = "lrwxrwxrwx"
                elif name == f"{BINDIR}/Drenlow":
                    expected = "-rwxr-xr-x"
                else:
                    expected = "-rw-r--r--"
                self.assertEqual(mode, expected)

    def test_data_files_match_the_installed_ones(self):
        unpacked = self.out / "unpacked"
        run_result("dpkg-deb", "-x", self.deb, unpacked)
        for name in sorted(files_under(STAGE) - {f"{BINDIR}/Drenlow"} - set(LINKS)):
            with self.subTest(file=name):
                self.assertEqual((unpacked / "usr" / name).read_bytes(),
                                 (STAGE / name).read_bytes())
        for name, target in LINKS.items():
            with self.subTest(link=name):
                self.assertEqual(os.readlink(unpacked / "usr" / name), target)


if __name__ == "__main__":
    unittest.main(verbosity=2)
