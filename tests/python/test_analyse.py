"""granul.analyse on patterns in memory against `granul import` and `granul run` on their files."""
import concurrent.futures
import json

import numpy as np
import pytest

import granul
from conftest import EXAMPLES, granul_binary, without_stamp

NIST = EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif"
XYE = EXAMPLES / "LAB6NC.xye"
HKL = "100,110,111,200,210,211,220,310,311,222"
IMPORT = ["import", "--reference", str(NIST), "--broadened", str(XYE), "--cell", "4.15678",
          "--space-group", "Pm-3m", "--hkl", HKL, "--window", "1.1", "--as", "NIST", "LAB6NC"]
REFLECTIONS = dict(cell=[4.15678], space_group="Pm-3m", hkl=HKL, window=1.1)


def without_inputs(results):
    """The results but for the stamp and the files they were read from (another folder here)."""
    copy = without_stamp(results)
    copy["run"] = {k: v for k, v in copy["run"].items() if k not in ("input_files", "input_digest")}
    return copy


def test_analyse_on_read_patterns_gives_the_files_and_figures_of_import_and_run(tmp_path):
    binary = tmp_path / "binary"
    binary.mkdir()
    status, imported, err = granul_binary(IMPORT, binary)
    assert status == 0, err
    status, _, err = granul_binary(["run", "--reference", "NIST", "--broadened", "LAB6NC",
                                    "--instructions", "NIST"], binary)
    assert status == 0, err

    results = granul.analyse(reference=granul.read_pattern(NIST),
                             broadened=granul.read_pattern(XYE), names=["NIST", "LAB6NC"],
                             folder=tmp_path / "module", **REFLECTIONS)
    figures = {k: v for k, v in results.items() if k != "import"}
    assert without_inputs(figures) == without_inputs(
        json.loads((binary / "NISTLAB6NC.json").read_text()))
    # The import made in memory the very files the import made from the files.
    for name in ("NIST.IDL", "LAB6NC.IDL", "NIST.GIN"):
        assert (tmp_path / "module" / name).read_bytes() == (binary / name).read_bytes(), name
    # Its report is the import's, the lines that name the input files as read_pattern did, but
    # the two closing lines, on the files written and the run to make on them.
    assert results["import"]["report"] == imported.splitlines()[:-2]
    # These windows span few broadened FWHMs, which the import warns of under each window and,
    # in several lines, under them all: ten warnings behind their labels and one joined.
    warnings = results["import"]["warnings"]
    assert [w.split(": warning: ")[0] for w in warnings[:-1]] == HKL.split(",")
    last = imported.splitlines()[-3].strip()  # the overall warning's last line, before "wrote"
    assert warnings[-1].startswith("warning: ") and warnings[-1].endswith(" " + last)


def test_analyse_on_bare_arrays_works_in_a_folder_of_its_own_and_removes_it(tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    ref, bro = granul.read_pattern(NIST), granul.read_pattern(XYE)
    results = granul.analyse(reference=(ref["two_theta"], ref["intensity"]),
                             broadened=[bro["two_theta"], bro["intensity"], bro["sigma"]],
                             wavelength=[1.540593, 1.544427], **REFLECTIONS)
    assert results["run"]["name"] == "REFERENCEBROADENED"
    assert len(results["reflections"]) == 10
    assert results["import"]["report"][0].startswith("reference REFERENCE: reference arrays (arrays, ")
    assert list(tmp_path.iterdir()) == []


def test_analyse_on_threads_gives_the_results_one_after_the_other():
    ref, bro = granul.read_pattern(NIST), granul.read_pattern(XYE)
    sets = ["100,110,111,200", "110,111,200,210"]

    def analyse(hkl):
        return granul.analyse(reference=ref, broadened=bro, cell=[4.15678], hkl=hkl, window=1.5)

    sequential = [analyse(h) for h in sets]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        threaded = list(pool.map(analyse, sets))
    assert [without_inputs(r) for r in threaded] == [without_inputs(r) for r in sequential]
    assert sequential[0]["reflections"] != sequential[1]["reflections"]


TT = np.linspace(20.0, 40.0, 2001)
PEAK = 100 + 1000 * np.exp(-((TT - 30.0) / 0.1) ** 2)


@pytest.mark.parametrize("reference, options, error, message", [
    # Columns of different lengths: the reader's own check, naming the arrays.
    ((TT, PEAK[:-1]), dict(peaks="30:100"), granul.InputError,
     "reference arrays: the columns of the data have different lengths"),
    ((TT, -PEAK * np.nan), dict(peaks="30:100"), granul.InputError, "point 1"),
    # No reflections asked for: refused as the import refuses.
    ((TT, PEAK), {}, granul.Refusal, "give --cell with --hkl, or --peaks"),
    ((TT, PEAK), dict(peaks="30:100", names=["A", "A"]), granul.Refusal,
     "both pattern files would be named A"),
    ({"intensity": PEAK}, dict(peaks="30:100"), TypeError, "needs two_theta and intensity"),
    ("file.xy", dict(peaks="30:100"), TypeError, "expected a dict"),
])
def test_a_bad_pattern_or_request_raises_before_anything_is_run(tmp_path, reference, options,
                                                                error, message):
    with pytest.raises(error, match=message):
        granul.analyse(reference=reference, broadened=(TT, PEAK), wavelength=[1.5406],
                       folder=tmp_path, **options)
    assert list(tmp_path.iterdir()) == []


def test_analyse_refuses_to_overwrite_an_earlier_one_unless_forced(tmp_path):
    pair = dict(reference=(TT, PEAK), broadened=(TT, PEAK * 0.5 + 50), peaks="30:100",
                wavelength=[1.5406], folder=tmp_path)
    first = granul.analyse(**pair)
    before = (tmp_path / "REFERENCE.IDL").read_bytes()
    with pytest.raises(granul.Refusal, match="REFERENCE.IDL"):
        granul.analyse(**pair)
    assert (tmp_path / "REFERENCE.IDL").read_bytes() == before
    assert without_stamp(granul.analyse(**pair, force=True)) == without_stamp(first)
