"""The build backend of `pip install .`: builds the extension module with CMake, then packs
build/python/pictora into a wheel for this interpreter. It needs nothing but the standard
library, so the install works offline in a virtual environment without setuptools or wheel.

The CMake build folder is build/wheel under the source tree, or $PICTORA_BUILD_DIR (an
already configured build folder is only brought up to date, its settings left alone).
"""

import base64
import hashlib
import os
import subprocess
import sys
import sysconfig
import tomllib
import zipfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


def _project():
    with open(os.path.join(ROOT, "pyproject.toml"), "rb") as f:
        return tomllib.load(f)["project"]


def _tag():
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"cp{version}-cp{version}-{platform}"


def _build_package():
    """Builds the extension module; the folder of the finished package."""
    build = os.environ.get("PICTORA_BUILD_DIR") or os.path.join(ROOT, "build", "wheel")
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DPICTORA_BENCH=OFF", "-DPICTORA_PHP=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True,
                       stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build, "--target", "_pictora"], check=True,
                   stdout=sys.stderr)
    return os.path.join(build, "python", "pictora")


def _metadata(project):
    return (f"Metadata-Version: 2.1\nName: {project['name']}\nVersion: {project['version']}\n"
            f"Summary: {project['description']}\nRequires-Python: {project['requires-python']}\n")


def _digest(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    package = _build_package()
    name = f"{project['name']}-{project['version']}-{_tag()}.whl"
    dist_info = f"{project['name']}-{project['version']}.dist-info"
    files = []
    for entry in sorted(os.listdir(package)):
        path = os.path.join(package, entry)
        if os.path.isfile(path) and not entry.endswith(".pyc"):
            with open(path, "rb") as f:
                files.append((f"pictora/{entry}", f.read()))
    files.append((f"{dist_info}/METADATA", _metadata(project).encode()))
    files.append((f"{dist_info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: pictora_build\n"
                                         f"Root-Is-Purelib: false\nTag: {_tag()}\n").encode()))
    record = "".join(f"{path},{_digest(data)},{len(data)}\n" for path, data in files)
    files.append((f"{dist_info}/RECORD", (record + f"{dist_info}/RECORD,,\n").encode()))
    # Written under a temporary name, so an interrupted build leaves no wheel behind.
    target = os.path.join(wheel_directory, name)
    with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            info = zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if path.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    os.replace(target + ".part", target)
    return name
