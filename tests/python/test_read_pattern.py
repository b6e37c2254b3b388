"""granul.read_pattern against `granul import` on the real diffractometer files: the same points."""
import pathlib

import numpy as np
import pytest

import granul
from conftest import SOURCE, granul_binary

FORMATS = SOURCE / "tests" / "data" / "formats"
PATTERNS = ["11BM_NAC.fxye", "FAP.XRA", "bruker_absorber.brml", "bruker_bt86.raw",
            "bruker_bt86.uxd", "bruker_cu3au.raw", "panalytical_attenuator.xrdml",
            "panalytical_powder.xrdml", "rigaku_nims.ras", "rigaku_zno_counts.rasx"]


def imported_window(folder):
    """The first window of A.IDL: its start and step, and its counts."""
    lines = (folder / "A.IDL").read_text().splitlines()
    header = lines[1].split()
    points, start, step = int(header[3]), float(header[5]), float(header[7])
    counts = np.array([float(line) for line in lines[2:2 + points]])
    return start, step, counts


def import_report(file, pattern, folder):
    """The import of a window in the middle of the scan; its report's line on the file."""
    tt = pattern["two_theta"]
    step = (tt[-1] - tt[0]) / (tt.size - 1)
    middle = 0.5 * (tt[0] + tt[-1])
    args = ["import", "--reference", str(file), "--broadened", str(file), "--as", "A", "B",
            "--peaks", f"{middle}:111", "--window", str(min(1.0, 400 * step)), "--keep-overlaps"]
    if pattern["ka1"] is None:
        args += ["--wavelength", "1.5406"]
    status, out, err = granul_binary(args, folder)
    assert status == 0, err
    return next(line for line in out.splitlines() if line.startswith("reference A: "))


@pytest.mark.parametrize("name", PATTERNS)
def test_read_pattern_gives_the_points_the_import_reads(name, tmp_path):
    file = FORMATS / name
    p = granul.read_pattern(file)
    assert p["two_theta"].size == p["intensity"].size > 0
    # "reference A: FILE (FORMAT, N points, FIRST to LAST degrees)"
    described = import_report(file, p, tmp_path).split(" (", 1)[1].rstrip(")").split(", ")
    assert described[0] == p["format"]
    assert described[-2] == f"{p['two_theta'].size} points"
    first, last = (float(x) for x in described[-1].removesuffix(" degrees").split(" to "))
    assert (first, last) == pytest.approx((p["two_theta"][0], p["two_theta"][-1]), rel=5e-6)  # six digits

    # On an even grid the window holds the file's own points from its start to its end (the
    # import puts the points of an uneven scan on one).
    steps = np.diff(p["two_theta"])
    if np.ptp(steps) > 1e-3 * steps.mean():
        return
    start, step, counts = imported_window(tmp_path)
    end = start + step * (counts.size - 1)
    inside = (p["two_theta"] > start - 0.5 * step) & (p["two_theta"] < end + 0.5 * step)
    assert np.count_nonzero(inside) == counts.size
    assert p["two_theta"][inside][[0, -1]] == pytest.approx([start, end], abs=0.25 * step)


def test_a_file_that_cannot_be_read_raises_its_place(tmp_path):
    bad = tmp_path / "bad.xy"
    bad.write_text("10.0 5\n10.1 6\n10.2 seven\n")
    with pytest.raises(granul.InputError) as raised:
        granul.read_pattern(bad)
    assert (raised.value.file, raised.value.line) == (str(bad), 3)
    assert "'seven'" in str(raised.value)
    assert isinstance(raised.value, ValueError)
    with pytest.raises(granul.InputError, match="cannot be opened"):
        granul.read_pattern(tmp_path / "missing.xy")
