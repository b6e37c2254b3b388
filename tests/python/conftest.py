"""What the module's tests share: the program, the sources, the bundled example in a folder."""
import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("GRANUL_SOURCE_DIR",
                                     pathlib.Path(__file__).resolve().parents[2]))
GRANUL = os.environ.get("GRANUL_EXE", str(SOURCE / "build" / "granul"))
EXAMPLES = SOURCE / "examples"
EXAMPLE_FILES = ("LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN", "LAB6NC.xye")


def granul_binary(args, cwd, stdin=""):
    """The real program: (status, standard output, standard error)."""
    done = subprocess.run([GRANUL, *args], cwd=cwd, input=stdin, capture_output=True, text=True,
                          timeout=300)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture
def example(tmp_path):
    """A folder holding a copy of the bundled example's files."""
    for name in EXAMPLE_FILES:
        shutil.copy(EXAMPLES / name, tmp_path / name)
    return tmp_path


def without_stamp(results):
    """The results with the time of their run left out: two runs agree in all else."""
    copy = dict(results)
    copy["run"] = {k: v for k, v in results["run"].items() if k != "stamp"}
    return copy


def lines_without_stamp(path):
    """A results CSV's lines but its stamp row."""
    return [line for line in path.read_text().splitlines() if not line.startswith("run,,stamp,")]
