"""Native ruff releases for the Python test drivers: where each pinned release is installed, and
the environment a driver runs one in.

The pins are the files tests/native-ruff/ruff-VERSION.txt; scripts/native-ruff.sh
installs them (scripts/test.sh runs it) and knows the cache folder. A test that
needs a release that is not installed skips with exit status SKIP (77, CTest's
SKIP_RETURN_CODE) and one line saying why; under CI=true it fails instead,
because CI must run every test.
"""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
SCRIPT = ROOT / "scripts" / "native-ruff.sh"
SKIP = 77


def pins() -> list[str]:
    """The pinned releases, oldest first."""
    out = subprocess.run(["sh", str(SCRIPT), "--pins"], capture_output=True, text=True, check=True).stdout
    return out.split()


def newest() -> str:
    """The newest pinned release: the main leg of the end-to-end tests."""
    return pins()[-1]


def bin_dir(version: str) -> Path | None:
    """The folder holding that release's `ruff`, or None when it is not installed."""
    res = subprocess.run(["sh", str(SCRIPT), "--bin", version], capture_output=True, text=True, check=False)
    return Path(res.stdout.strip()) if res.returncode == 0 else None


def require(versions: list[str]) -> dict[str, Path]:
    """The bin folder of each release; skips (or fails under CI=true) when one is missing."""
    found = {version: bin_dir(version) for version in versions}
    missing = [version for version, path in found.items() if path is None]
    if missing:
        why = f"native ruff {', '.join(missing)} not installed (scripts/native-ruff.sh installs it from the package index)"
        if os.environ.get("CI") == "true":
            print(f"FAILED: {why}", file=sys.stderr)
            sys.exit(1)
        print(f"skipped: {why}")
        sys.exit(SKIP)
    return {version: path for version, path in found.items() if path is not None}


def isolated_env(bin_folder: Path, config_home: Path, without: tuple[str, ...] = ()) -> dict[str, str]:
    """This environment with that release's folder first on PATH, so that `ruff` is that release, and
    XDG_CONFIG_HOME at config_home, a folder of the test's, so that a configuration of the user's own
    (~/.config/ruff/ruff.toml, which ruff reads where a project has no settings) takes no part; the
    variables named in `without` left out."""
    env = {name: value for name, value in os.environ.items() if name not in without}
    return dict(env, PATH=str(bin_folder) + os.pathsep + env.get("PATH", ""), XDG_CONFIG_HOME=str(config_home))
