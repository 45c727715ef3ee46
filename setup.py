"""Builds the Python package of ruff-onramp: a wheel whose one script is the C++ binary.

The build_scripts command configures and builds the CMake project (a Release build of the
ruff-onramp target alone, tests off) in setuptools' build_temp folder and installs it there with
`cmake --install --strip`; its bin/ruff-onramp becomes the wheel's script, which pip, pipx and uv
put on PATH. The version and the one-line description are CMake's project(VERSION, DESCRIPTION). The wheel is tagged for what the binary
is: py3-none-manylinux_<glibc>_<arch>, with the glibc of the machine that built it.

CMake's configure step takes extra arguments from the environment variable CMAKE_ARGS (split like
a shell command line); the build runs CMAKE_BUILD_PARALLEL_LEVEL jobs when that is set, else one
per core.
"""

import os
import re
import shlex
import shutil
import sysconfig
from pathlib import Path

from setuptools import setup
from setuptools.errors import ExecError

# After setuptools: its import makes distutils setuptools' own copy.
from distutils.command.build_scripts import build_scripts  # isort: skip

try:  # setuptools 70.1 and later
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # older setuptools, such as Debian 12's 66, take it from the wheel package
    try:
        from wheel.bdist_wheel import bdist_wheel
    except ImportError:  # neither: an sdist or the metadata can still be made
        bdist_wheel = None

SOURCE_DIR = Path(__file__).resolve().parent
BINARY = "ruff-onramp"


def cmake_project(field):
    """VERSION or DESCRIPTION of project(ruff-onramp ...) in CMakeLists.txt, the one place for both."""
    text = (SOURCE_DIR / "CMakeLists.txt").read_text(encoding="utf-8")
    project = re.search(r"^\s*project\(\s*ruff-onramp\b([^)]*)\)", text, re.MULTILINE | re.IGNORECASE)
    value = project and re.search(rf'\b{field}\s+("([^"]*)"|[^\s)]+)', project.group(1))
    if value is None:
        raise RuntimeError(f"CMakeLists.txt has no project(ruff-onramp ... {field} ...)")
    return value.group(2) if value.group(2) is not None else value.group(1)


def wheel_platform():
    """manylinux_<glibc major>_<minor>_<arch> on a glibc Linux, else the interpreter's platform."""
    platform = sysconfig.get_platform()  # "linux-x86_64"
    libc = os.confstr("CS_GNU_LIBC_VERSION") if hasattr(os, "confstr") else None
    glibc = re.fullmatch(r"glibc (\d+)\.(\d+)(?:\.\d+)*", libc or "")
    if platform.startswith("linux-") and glibc:
        arch = platform.split("-", 1)[1]
        return f"manylinux_{glibc.group(1)}_{glibc.group(2)}_{arch}"
    return platform.replace("-", "_").replace(".", "_")


class BuildScripts(build_scripts):
    """Builds the binary with CMake and puts it where setuptools takes scripts from."""

    def get_source_files(self):
        # The script is built, not copied: no file of the source tree is one.
        return []

    def run(self):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise ExecError("building ruff-onramp needs CMake 3.25+ on PATH, a C++20 compiler "
                            "and Boost.JSON 1.81+ (on Debian: cmake g++ libboost-json1.81-dev)")
        build_temp = Path(self.get_finalized_command("build").build_temp).resolve()
        cmake_build = build_temp / "cmake"
        stage = build_temp / "stage"
        self.spawn([cmake, "-S", str(SOURCE_DIR), "-B", str(cmake_build),
                    "-DCMAKE_BUILD_TYPE=Release", "-DONRAMP_BUILD_TESTS=OFF",
                    "-DONRAMP_BUILD_BENCHMARKS=OFF", "-DONRAMP_BUILD_FUZZERS=OFF",
                    *shlex.split(os.environ.get("CMAKE_ARGS", ""))])
        jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else [
            "--parallel", str(os.cpu_count() or 1)]
        self.spawn([cmake, "--build", str(cmake_build), "--config", "Release",
                    "--target", BINARY, *jobs])
        if stage.exists():
            shutil.rmtree(stage)
        # The install rules say where the binary goes (bin/ under the prefix).
        self.spawn([cmake, "--install", str(cmake_build), "--config", "Release",
                    "--prefix", str(stage), "--strip"])
        self.mkpath(self.build_dir)
        self.copy_file(str(stage / "bin" / BINARY), os.path.join(self.build_dir, BINARY))


commands = {"build_scripts": BuildScripts}

if bdist_wheel is not None:

    class BdistWheel(bdist_wheel):
        """A wheel of a native binary: not pure, any Python 3, tagged for the binary's platform."""

        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False

        def get_tag(self):
            if self.plat_name_supplied:
                platform = self.plat_name.lower().replace("-", "_").replace(".", "_")
            else:
                platform = wheel_platform()
            return "py3", "none", platform

    commands["bdist_wheel"] = BdistWheel


setup(
    version=cmake_project("VERSION"),
    description=cmake_project("DESCRIPTION"),
    scripts=[BINARY],
    packages=[],
    py_modules=[],
    data_files=[("share/man/man1", ["man/ruff-onramp.1"])],
    cmdclass=commands,
)
