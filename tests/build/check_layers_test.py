"""The include check of the layers (cmake/check_layers.cmake) on small source trees: every way the
compiler accepts to include a header of a folder above fails the check, and includes of the
folder's own headers, those below it and the system's headers pass."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ.get("ZV_CMAKE", "cmake")
CHECK = pathlib.Path(__file__).resolve().parents[2] / "cmake" / "check_layers.cmake"
LAYERS = "system|install"


class CheckLayersTest(unittest.TestCase):
    def check(self, file_name, text):
        tree = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, tree)
        (tree / "install").mkdir()
        (tree / "system").mkdir()
        (tree / "install" / "x.h").write_text("#pragma once\n")
        (tree / "system" / file_name).write_text(text)
        return subprocess.run([CMAKE, f"-DSOURCE_DIR={tree}", f"-DLAYERS={LAYERS}", "-P",
                               str(CHECK)], capture_output=True, text=True)

    def test_an_include_of_a_folder_above_fails(self):
        for line in ['#include "install/x.h"',
                     '#include <install/x.h>',
                     '#  include "install/x.h"',
                     '  #include "install/x.h"',
                     '#\tinclude <install/x.h>',
                     '#include"install/x.h"',
                     '#include "../install/x.h"']:
            with self.subTest(line=line):
                run = self.check("a.cpp", f'#include "system/a.h"\n{line}\n')
                self.assertNotEqual(run.returncode, 0, run.stderr)
                self.assertIn("system/a.cpp", run.stderr)

    def test_own_lower_and_system_headers_pass(self):
        text = ('#include "system/a.h"\n#include <sys/stat.h>\n#include <nlohmann/json.hpp>\n'
                '#include <string>\n// #include "install/x.h" is what this file must not do\n')
        run = self.check("a.cpp", text)
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
