"""setuptools' half of `pip install .`: the package is what CMake's python
component installs (see python/CMakeLists.txt), built in setuptools' build
folder and installed into the folder the wheel is made from.

ZEL_CMAKE_ARGS (split like a shell line) adds arguments to the configure
step; ZEL_BUILD_JOBS sets the build's parallel jobs (default: the cores)."""
import os
import pathlib
import re
import shlex
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def version():
    """The version CMakeLists.txt declares in project(zel VERSION ...)."""
    found = re.search(r"project\(zel VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    if not found:
        raise RuntimeError("no project(zel VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """Configures and builds the module with CMake, then installs its python
    component (the whole package zel) where the wheel is assembled."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parents[1]
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DZEL_BUILD_PYTHON=ON", "-DZEL_BUILD_TESTS=OFF", "-DZEL_BUILD_EXAMPLES=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DZEL_PYTHON_INSTALL_DIR={target}",
        ] + shlex.split(os.environ.get("ZEL_CMAKE_ARGS", ""))
        jobs = os.environ.get("ZEL_BUILD_JOBS", str(os.cpu_count() or 1))
        for command in (configure,
                        ["cmake", "--build", str(build), "--target", "zel_python", "--parallel", jobs],
                        ["cmake", "--install", str(build), "--component", "python"]):
            subprocess.run(command, check=True)


setup(
    version=version(),
    packages=[],
    ext_modules=[Extension("zel._zel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
