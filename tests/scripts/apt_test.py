"""scripts/lib/apt.sh's zv_apt_install_missing against a stand-in dpkg-query that answers as dpkg
does for packages with several instances (one per architecture, or a removed one that left its
configuration): apt-get runs only for packages of which no instance is installed."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import textwrap
import unittest

APT_HELPER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "lib" / "apt.sh"


class AptHelperTest(unittest.TestCase):
    def setUp(self):
        self.bin = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.bin)
        self.log = self.bin / "apt-get.log"

    def tool(self, name, body):
        path = self.bin / name
        path.write_text("#!/bin/bash\n" + textwrap.dedent(body))
        path.chmod(0o755)

    def install_missing(self, statuses, packages):
        # dpkg-query -W -f=FORMAT NAME prints FORMAT once per instance, as dpkg does.
        cases = "".join(f"    {name}) statuses=({' '.join(states)}) ;;\n"
                        for name, states in statuses.items())
        self.tool("dpkg-query", f"""\
            name=${{@: -1}} format=${{2#-f=}}
            case $name in
            {cases}    *) exit 1 ;;
            esac
            for status in "${{statuses[@]}}"; do
                out=${{format//'${{db:Status-Status}}'/$status}}
                out=${{out//'${{Status}}'/install ok $status}}
                printf "${{out//'%'/%%}}"
            done
            """)
        self.tool("apt-get", f'echo "$*" >>{self.log}\n')
        self.tool("sudo", 'exec "$@"\n')
        run = subprocess.run(["bash", "-c", f'set -euo pipefail; source "{APT_HELPER}"; '
                              'zv_apt_install_missing "$@"', "bash", *packages],
                             env=dict(os.environ, PATH=f"{self.bin}:{os.environ['PATH']}"),
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return self.log.read_text().splitlines() if self.log.exists() else []

    def test_only_packages_without_an_installed_instance_are_installed(self):
        for statuses, installed in [
            ({"zlib1g-dev": ["installed"]}, []),
            ({"zlib1g-dev": ["installed", "installed"]}, []),
            ({"zlib1g-dev": ["installed", "config-files"]}, []),
            ({"zlib1g-dev": ["not-installed", "installed"]}, []),
            ({"zlib1g-dev": ["config-files"]}, ["zlib1g-dev"]),
            ({"zlib1g-dev": ["unpacked"]}, ["zlib1g-dev"]),
            ({"zlib1g-dev": ["installed"], "7zip": []}, ["7zip"]),
        ]:
            with self.subTest(statuses=statuses):
                self.log.unlink(missing_ok=True)
                calls = self.install_missing(statuses, list(statuses))
                if installed:
                    self.assertEqual(calls[-1].split()[-len(installed):], installed)
                else:
                    self.assertEqual(calls, [])


if __name__ == "__main__":
    unittest.main()
