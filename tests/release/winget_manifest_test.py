"""The winget manifests that scripts/winget-manifest.sh writes: valid against the format's own
schemas, carrying the file's hash, the switches the installer understands and the program-list
entry that an installation registers."""

import hashlib
import json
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


def run(*arguments):
    return subprocess.run([str(SCRIPT), *arguments], capture_output=True, text=True)


class WingetManifestTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.installer = self.folder / "ZorvikVelnorSetup.exe"
        self.installer.write_bytes(b"MZ" + bytes(range(256)) * 64)
        self.url = "https://downloads.zorvik.test/1.0.0/ZorvikVelnorSetup.exe"

    def write_manifests(self):
        out = self.folder / "manifests"
        result = run("--installer", str(self.installer), "--url", self.url, "--output-dir", str(out))
        self.assertEqual(result.returncode, 0, result.stderr)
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

    def test_refuses_what_is_no_download_address_or_no_file(self):
        for url in ["ftp://x.test/a.exe", "https://x.test/a b.exe", "https://x.test/a'.exe",
                    "https://x.test/a.exe\nInstallerType: msi", "C:\\setup.exe"]:
            with self.subTest(url=url):
                result = run("--installer", str(self.installer), "--url", url,
                             "--output-dir", str(self.folder / "refused"))
                self.assertEqual(result.returncode, 2)
                self.assertFalse((self.folder / "refused").exists())
        result = run("--installer", str(self.folder / "missing.exe"), "--url", self.url)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    sys.exit(unittest.main())
