"""The packaged installer is the same, byte for byte, when this source tree is built again in
another folder at another time: scripts/package.sh in a copy of the tree must give exactly the
Windows build's packaged/ZorvikVelnorSetup.exe, and THIRD-PARTY-NOTICES.txt beside it with the
notices that the executable carries."""

import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

from release_support import (REPO, WINDOWS_BUILD, as_text, dependency_prefix,
                             expected_library_headings, notices_resource, sections)


def tracked_files():
    """The tree as it is now: committed, changed and new files that git does not ignore."""
    listing = subprocess.run(["git", "-C", str(REPO), "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True, check=True).stdout
    return [name for name in listing.decode().split("\0") if name and (REPO / name).is_file()]


def differences(first, second):
    """What tells two executables apart, for the failure message."""
    report = []
    cmp = subprocess.run(["cmp", "-l", str(first), str(second)], capture_output=True, text=True)
    lines = cmp.stdout.splitlines()
    report.append(f"{len(lines)} bytes differ; the first: " + "; ".join(lines[:12]))
    headers = []
    for executable in (first, second):
        headers.append(subprocess.run(["x86_64-w64-mingw32-objdump", "-x", str(executable)],
                                      capture_output=True, text=True).stdout.splitlines())
    changed = [f"- {a}\n+ {b}" for a, b in zip(*headers) if a != b]
    report.append("objdump -x differs in:\n" + "\n".join(changed[:20]))
    return "\n".join(report)


class ReproducibleTest(unittest.TestCase):
    def test_a_second_build_elsewhere_gives_the_same_installer(self):
        reference = WINDOWS_BUILD / "packaged" / "ZorvikVelnorSetup.exe"
        epoch = (WINDOWS_BUILD / "source-date-epoch.txt").read_text().strip()
        with tempfile.TemporaryDirectory(prefix="zv-second-build-") as folder:
            # Another folder, of another length, than the first build's.
            source = pathlib.Path(folder) / "another-checkout-of-zorvik-velnor-setup"
            for name in tracked_files():
                (source / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(REPO / name, source / name)
            # Given as an existing folder (of an odd name): the installer goes into it under its
            # usual name, the notices beside it, and the folder around it keeps its own files.
            dist = pathlib.Path(folder) / "Zorvik Setup \u00fc 100% [x]"
            dist.mkdir()
            output = dist / "ZorvikVelnorSetup.exe"
            bystander = dist.parent / "THIRD-PARTY-NOTICES.txt"
            bystander.write_text("someone else's notices")
            environment = dict(os.environ, SOURCE_DATE_EPOCH=epoch)
            result = subprocess.run([str(source / "scripts" / "package.sh"), "--output",
                                     str(dist)], env=environment, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
            self.assertEqual(bystander.read_text(), "someone else's notices")
            self.assertIn(f"{output} ({output.stat().st_size} bytes)", result.stdout)

            if output.read_bytes() != reference.read_bytes():
                stub = source / "build" / "package" / "ZorvikVelnorSetup-stub.exe"
                self.fail("the second build differs from " + str(reference) + "\n" +
                          differences(WINDOWS_BUILD / "ZorvikVelnorSetup-stub.exe", stub) +
                          "\nwhole installers:\n" + differences(reference, output))
            print("SHA-256", hashlib.sha256(output.read_bytes()).hexdigest(), "both builds")

            notices = output.parent / "THIRD-PARTY-NOTICES.txt"
            self.assertEqual(notices.read_bytes(), notices_resource(output))
            headings = list(sections(as_text(notices.read_bytes())))
            for heading in expected_library_headings(dependency_prefix()):
                self.assertIn(heading, headings)


if __name__ == "__main__":
    sys.exit(unittest.main())
