"""The demo payload archive made at build time (resources/make_payload.cpp) depends on the files'
contents only: not on when or with which permissions they were checked out, nor on the time zone
of the machine that packs them."""

import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

MAKE_PAYLOAD = os.environ["ZV_MAKE_PAYLOAD"]
DEMO_PAYLOAD = pathlib.Path(__file__).resolve().parents[2] / "resources" / "demo-payload"
EPOCH = 1797333737  # 2026-12-15 11:22:17 UTC


class PayloadArchiveTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)

    def checkout(self, name, mode_bits, mtime):
        """A copy of the demo payload as another checkout would leave it."""
        tree = self.folder / name
        shutil.copytree(DEMO_PAYLOAD, tree)
        for path in sorted(tree.rglob("*"), reverse=True):
            os.chmod(path, (0o775 if path.is_dir() else 0o664) & mode_bits)
            os.utime(path, (mtime, mtime))
        script = tree / "Zorvik Velnor" / "apps" / "Zorvik Quor.exe"
        os.chmod(script, script.stat().st_mode | stat.S_IXUSR)
        return tree

    def pack(self, tree, time_zone):
        archive = self.folder / f"{tree.name}.zip"
        subprocess.run([MAKE_PAYLOAD, str(archive), str(tree), str(EPOCH)], check=True,
                       env=dict(os.environ, TZ=time_zone))
        return archive

    def test_same_files_give_the_same_archive(self):
        first = self.pack(self.checkout("first", 0o755, time.time()), "America/Los_Angeles")
        second = self.pack(self.checkout("second", 0o775, 1_000_000_000), "Asia/Tokyo")
        self.assertEqual(first.read_bytes(), second.read_bytes())

        with zipfile.ZipFile(first) as archive:
            for entry in archive.infolist():
                with self.subTest(entry=entry.filename):
                    self.assertEqual(entry.date_time, (2026, 12, 15, 11, 22, 16))  # 2 s steps
                    mode = entry.external_attr >> 16
                    if entry.is_dir():
                        self.assertEqual(mode, 0o40755)
                    elif entry.filename.endswith("Zorvik Quor.exe"):
                        self.assertEqual(mode, 0o100755)
                    else:
                        self.assertEqual(mode, 0o100644)

    def test_refuses_a_time_that_is_not_a_number_of_seconds(self):
        tree = self.checkout("tree", 0o755, time.time())
        for text in ["12x", "-5", ""]:
            with self.subTest(text=text):
                result = subprocess.run([MAKE_PAYLOAD, str(self.folder / "x.zip"), str(tree), text],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    sys.exit(unittest.main())
