"""The loop every end-to-end driver walks its cases in, and the work folder the cases share.

Each case is a label and a check: a function that returns what to print when it holds, raises
Failure when it does not, or Skipped when it cannot run here. The loop prints one line per case,
its label then the outcome, and goes on to the next case whatever happened; under CI=true, where
every test must run, a case that skips fails instead. The work folder is removed at the end,
unless a case failed or the driver was asked to keep it (--keep).
"""

from __future__ import annotations

import os
import shutil
import tempfile
from collections.abc import Callable
from pathlib import Path
from types import TracebackType

from ruff_runs import Failure


class Skipped(Exception):
    """A case that cannot run on this machine; the message says why."""


class CaseLoop:
    """Use as ``with CaseLoop("onramp-x-", args.keep) as loop:``, then ``loop.case(label, check, *args)``."""

    def __init__(self, prefix: str, keep: bool = False, width: int = 24) -> None:
        self.prefix = prefix
        self.keep = keep
        self.width = width
        self.workdir = Path()
        self.passed = self.failed = self.skipped = 0

    def __enter__(self) -> CaseLoop:
        self.workdir = Path(tempfile.mkdtemp(prefix=self.prefix))
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None,
                 trace: TracebackType | None) -> None:
        if self.keep or self.failed or kind is not None:
            print(f"project folders kept in {self.workdir}")
        else:
            shutil.rmtree(self.workdir)

    def case(self, label: str, check: Callable[..., str], *args: object) -> None:
        """Runs check(*args) and prints its line: the label, then its outcome, FAILED or skipped."""
        try:
            outcome = check(*args)
        except Failure as err:
            outcome = f"FAILED: {err}"
            self.failed += 1
        except Skipped as why:
            if os.environ.get("CI") == "true":
                outcome = f"FAILED: cannot run here, and under CI=true that is a failure: {why}"
                self.failed += 1
            else:
                outcome = f"skipped: {why}"
                self.skipped += 1
        else:
            self.passed += 1
        print(f"{label:{self.width}} {outcome}", flush=True)

    def fail(self, message: str) -> None:
        """A failure found outside any case (a document, a table that does not match)."""
        print(f"FAILED: {message}", flush=True)
        self.failed += 1

    def status(self, what: str) -> int:
        """Prints how the cases went and returns the driver's exit status: 1 when one failed or none passed."""
        skipped = f", {self.skipped} skipped" if self.skipped else ""
        print(f"{what}: {self.passed} passed, {self.failed} failed{skipped}")
        return 1 if self.failed or not self.passed else 0
