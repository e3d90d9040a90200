"""What the release tests share: the builds they look at, and a Windows executable's resources
read back by binutils' own resource reader (windres), independently of the code that wrote them."""

import os
import pathlib
import struct
import subprocess
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[2]
WINDOWS_BUILD = pathlib.Path(os.environ.get("ZV_WINDOWS_BUILD_DIR", REPO / "build" / "windows"))
WINDRES = "x86_64-w64-mingw32-windres"

RT_RCDATA = 10
NOTICES_RESOURCE = 102  # resources/windows/resource_ids.h

# The headings of the libraries every build carries; ISA-L's joins them when the dependency
# prefix has the library.
LIBRARY_HEADINGS = [
    "Tcl",
    "LibTomMath (part of Tcl)",
    "Tk",
    "libzip",
    "zlib",
    "JSON for Modern C++ (nlohmann-json)",
    "mingw-w64 runtime (C runtime start-up, libmingwex, winpthreads)",
]
ISAL_HEADING = "Intel(R) Intelligent Storage Acceleration Library (ISA-L)"
RULE = "=" * 80


def dependency_prefix():
    result = subprocess.run([str(REPO / "scripts" / "windows" / "build-deps.sh"), "--print-prefix"],
                            capture_output=True, text=True, check=True)
    return pathlib.Path(result.stdout.strip())


def expected_library_headings(prefix):
    headings = list(LIBRARY_HEADINGS)
    if (prefix / "lib" / "libisal.a").exists():
        headings.append(ISAL_HEADING)
    return headings


def _resource_id(data, offset):
    """A type or name in a .res header: an ordinal (0xFFFF, id) or a UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def resources(executable):
    """{(type, name): bytes} of a PE file's resources, as windres reads them."""
    with tempfile.TemporaryDirectory() as folder:
        res = pathlib.Path(folder) / "resources.res"
        subprocess.run([WINDRES, "--input", str(executable), "--input-format=coff",
                        "--output", str(res), "--output-format=res"], check=True)
        data = res.read_bytes()
    found = {}
    offset = 0
    while offset + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        kind, after = _resource_id(data, offset + 8)
        name, _ = _resource_id(data, after)
        found[(kind, name)] = data[offset + header_size:offset + header_size + data_size]
        offset = (offset + header_size + data_size + 3) & ~3
    return found


def notices_resource(executable):
    return resources(executable).get((RT_RCDATA, NOTICES_RESOURCE))


def sections(notices_text):
    """{heading: body} of an assembled notices text (str, LF line ends)."""
    parts = notices_text.split("\n" + RULE + "\n")
    found = {}
    for heading, body in zip(parts[1::2], parts[2::2]):
        found[heading] = body.strip("\n")
    return found


def as_text(notices_bytes):
    """A notices file's text as written for Windows (BOM, CRLF), with LF line ends."""
    assert notices_bytes.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte order mark"
    text = notices_bytes[3:].decode("utf-8")
    assert "\n" not in text.replace("\r\n", ""), "a line end that is not CRLF"
    return text.replace("\r\n", "\n")
