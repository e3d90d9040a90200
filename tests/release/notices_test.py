"""The third-party notices: assembled at build time from the libraries' and fonts' own licence
files, carried by both Windows programs as a resource, and refused when a licence is missing."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

from release_support import (REPO, RULE, WINDOWS_BUILD, as_text, dependency_prefix,
                             expected_library_headings, notices_resource, sections)

NOTICES_SCRIPT = REPO / "cmake" / "notices.cmake"
INTER = pathlib.Path("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf")


def licence_text(path):
    return path.read_text(encoding="utf-8").replace("\r\n", "\n").strip("\n")


class CarriedNoticesTest(unittest.TestCase):
    """The Windows build's executables, read back with binutils' resource reader."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = dependency_prefix()

    def test_each_program_carries_the_notices_of_its_build(self):
        for program, notices in [
            ("ZorvikVelnorSetup.exe", "notices/demo/third-party-notices.txt"),
            ("packaged/ZorvikVelnorSetup.exe", "notices/package/third-party-notices.txt"),
        ]:
            with self.subTest(program=program):
                carried = notices_resource(WINDOWS_BUILD / program)
                self.assertIsNotNone(carried, "no notices resource")
                self.assertEqual(carried, (WINDOWS_BUILD / notices).read_bytes())

    def test_each_licence_is_carried_as_its_file_has_it(self):
        text = as_text(notices_resource(WINDOWS_BUILD / "packaged" / "ZorvikVelnorSetup.exe"))
        found = sections(text)
        licences = self.prefix / "share" / "licenses"
        expected = dict(zip(expected_library_headings(self.prefix), [
            licences / "tcl" / "license.terms", licences / "libtommath" / "LICENSE",
            licences / "tk" / "license.terms", licences / "libzip" / "LICENSE",
            licences / "zlib" / "copyright", licences / "nlohmann-json" / "copyright",
            licences / "mingw-w64" / "copyright", licences / "isa-l" / "LICENSE"]))
        if INTER.exists():
            expected["Font Inter-Variable.ttf"] = pathlib.Path(
                "/usr/share/doc/fonts-inter-variable/copyright")
        self.assertEqual(list(found), list(expected))
        for heading, path in expected.items():
            with self.subTest(heading=heading):
                self.assertEqual(found[heading], licence_text(path))
                self.assertIn(f"\n  - {heading}\n", text.split(RULE)[0])
        # What the licences say that matters here, seen in the text itself.
        self.assertIn("Jean-loup Gailly and Mark Adler", found["zlib"])
        self.assertIn("winpthreads", found[
            "mingw-w64 runtime (C runtime start-up, libmingwex, winpthreads)"])
        if INTER.exists():
            self.assertIn("OPEN FONT LICENSE", found["Font Inter-Variable.ttf"].upper())


class AssemblyTest(unittest.TestCase):
    """cmake/notices.cmake on small licence files."""

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())

    def assemble(self, *entries):
        output = self.folder / "notices.txt"
        result = subprocess.run(["cmake", f"-DOUTPUT={output}", "-DENTRIES=" + "|".join(entries),
                                 "-P", str(NOTICES_SCRIPT)], capture_output=True, text=True)
        return result, output

    def licence(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        return path

    def test_licences_keep_their_text_and_one_file_is_carried_once(self):
        windows = self.licence("windows.txt",
                               b"Copyright (c) A; [x] ${not_a_variable} \\n\r\n\r\nEnd\r\n")
        unix = self.licence("unix.txt", "Copyright \u00a9 B\n".encode())
        # Saved by Notepad as UTF-8: the mark opens the file, not a section of the notices.
        marked = self.licence("marked.txt",
                              "\ufeffCopyright \u00a9 C \u2014 \U0001f600\r\n".encode())
        result, output = self.assemble(f"One={windows}", f"Two={unix}", f"Three={windows}",
                                       f"Four={marked}")
        self.assertEqual(result.returncode, 0, result.stderr)
        text = as_text(output.read_bytes())
        self.assertEqual(sections(text), {
            "One, Three": "Copyright (c) A; [x] ${not_a_variable} \\n\n\nEnd",
            "Two": "Copyright \u00a9 B",
            "Four": "Copyright \u00a9 C \u2014 \U0001f600",
        })

    def test_a_missing_empty_or_unreadable_licence_fails_and_writes_nothing(self):
        empty = self.licence("empty.txt", b"")
        # A licence as Notepad saves "Unicode" (UTF-16, the first zero byte would end the text),
        # and one in a Western code page.
        utf16 = self.licence("utf16.txt",
                             "Copyright (c) D\r\nSIL OPEN FONT LICENSE\r\n".encode("utf-16"))
        utf16be = self.licence("utf16be.txt", "Copyright (c) D\n".encode("utf-16-be"))
        latin1 = self.licence("latin1.txt",
                              "Copyright \u00a9 J\u00fcrgen M\u00fcller\n".encode("latin-1"))
        for entry, named in [(f"Gone={self.folder / 'gone.txt'}", "gone.txt"),
                             (f"Empty={empty}", "empty.txt"),
                             (f"Utf16={utf16}", "utf16.txt"),
                             (f"Utf16be={utf16be}", "utf16be.txt"),
                             (f"Latin1={latin1}", "latin1.txt"),
                             ("no heading", "no heading")]:
            with self.subTest(entry=entry):
                (self.folder / "notices.txt").unlink(missing_ok=True)
                result, output = self.assemble(entry)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(named, result.stderr)
                self.assertFalse(output.exists())


if __name__ == "__main__":
    sys.exit(unittest.main())
