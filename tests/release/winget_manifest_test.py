"""The winget manifests that scripts/winget-manifest.sh writes: valid against the format's own
schemas, carrying the file's hash, the switches the installer understands and the program-list
entry that an installation registers."""

import hashlib
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

import jsonschema
import yaml

REPO = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = REPO / "scripts" / "winget-manifest.sh"
SCHEMAS = REPO / "third_party" / "winget-schema-1.9.0"
PACKAGE = "Zorvik.ZorvikVelnor"


def run(*arguments, environment=None):
    return subprocess.run([str(SCRIPT), *arguments], capture_output=True, env=environment)


class WingetManifestTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.installer = self.folder / "ZorvikVelnorSetup.exe"
        self.installer.write_bytes(b"MZ" + bytes(range(256)) * 64)
        self.url = "https://downloads.zorvik.test/1.0.0/ZorvikVelnorSetup.exe"

    def write_manifests(self):
        out = self.folder / "manifests"
        result = run("--installer", str(self.installer), "--url", self.url, "--output-dir", str(out))
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return {
            kind: yaml.safe_load((out / name).read_text(encoding="utf-8"))
            for kind, name in [
                ("version", f"{PACKAGE}.yaml"),
                ("installer", f"{PACKAGE}.installer.yaml"),
                ("defaultLocale", f"{PACKAGE}.locale.en-US.yaml"),
            ]
        }

    def test_each_manifest_is_valid_against_its_schema(self):
        for kind, manifest in self.write_manifests().items():
            with self.subTest(kind=kind):
                schema = json.loads((SCHEMAS / f"manifest.{kind}.1.9.0.json").read_text())
                jsonschema.validate(manifest, schema)
                self.assertEqual(manifest["ManifestType"], kind)
                self.assertEqual(manifest["ManifestVersion"], "1.9.0")
                self.assertEqual(manifest["PackageIdentifier"], PACKAGE)
                self.assertEqual(manifest["PackageVersion"], "1.0.0")

    def test_installer_manifest_describes_this_installer(self):
        installer = self.write_manifests()["installer"]
        self.assertEqual(installer["InstallerType"], "exe")
        self.assertEqual(installer["Scope"], "user")
        self.assertEqual(installer["InstallerSwitches"]["Silent"], "--smoke-install")
        self.assertEqual(installer["InstallerSwitches"]["InstallLocation"], '"<INSTALLPATH>"')
        self.assertEqual(installer["ProductCode"], "Zorvik Velnor")
        self.assertEqual(
            installer["AppsAndFeaturesEntries"],
            [{"DisplayName": "Zorvik Velnor", "Publisher": "Zorvik", "DisplayVersion": "1.0.0",
              "ProductCode": "Zorvik Velnor", "InstallerType": "exe"}],
        )
        (entry,) = installer["Installers"]
        self.assertEqual(entry["Architecture"], "x64")
        self.assertEqual(entry["InstallerUrl"], self.url)
        digest = hashlib.sha256(self.installer.read_bytes()).hexdigest().upper()
        self.assertEqual(entry["InstallerSha256"], digest)

    def test_locale_manifest_names_product_and_publisher(self):
        locale = self.write_manifests()["defaultLocale"]
        self.assertEqual(locale["PackageName"], "Zorvik Velnor")
        self.assertEqual(locale["Publisher"], "Zorvik")
        self.assertEqual(self.write_manifests()["version"]["DefaultLocale"], "en-US")

    def test_an_address_is_carried_exactly_as_given(self):
        schema = json.loads((SCHEMAS / "manifest.installer.1.9.0.json").read_text())
        for url in ["https://x.test/a.exe#sha=1", "https://x.test/files/a:",
                    "https://x.test/a.exe:#b", "https://x.test/a?x=1&y=*z,[0]{c}|>%41!",
                    "HTTPS://x.test/\u00fcber/Z\u00f6rvik\u00a0Setup.exe",
                    "https://x.test/" + "a" * 2033]:
            with self.subTest(url=url[:40]):
                self.url = url
                installer = self.write_manifests()["installer"]
                self.assertEqual(installer["Installers"][0]["InstallerUrl"], url)
                jsonschema.validate(installer, schema)

    def test_refuses_what_is_no_download_address_or_no_file(self):
        # In any locale of the caller: the C locale knows no characters outside ASCII.
        refused = ["ftp://x.test/a.exe", "https://x.test/a b.exe", "https://x.test/a'.exe",
                   "https://x.test/a.exe\nInstallerType: msi", "C:\\setup.exe",
                   "https://x.test/a\x07.exe", "https://x.test/a\x7f.exe",
                   "https://x.test/a\u0085b.exe", "https://x.test/a\u2028b.exe",
                   "https://x.test/a\u3000b.exe", "https://x.test/" + "a" * 2034,
                   b"https://x.test/a\xff.exe"]
        for locale in ["C", "C.UTF-8"]:
            for index, url in enumerate(refused):
                with self.subTest(locale=locale, url=url[:40]):
                    out = self.folder / f"refused-{locale}-{index}"
                    result = run("--installer", str(self.installer), "--url", url,
                                 "--output-dir", str(out),
                                 environment=dict(os.environ, LC_ALL=locale))
                    self.assertEqual(result.returncode, 2)
                    self.assertIn(b"--url", result.stderr)
                    self.assertFalse(out.exists())
        result = run("--installer", str(self.folder / "missing.exe"), "--url", self.url)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    sys.exit(unittest.main())
