"""granul.instrument and granul.fit against the subcommands on the example's standard and specimen."""
import json

import pytest

import granul
from conftest import EXAMPLES, granul_binary

NIST = str(EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif")
SPECIMEN = str(EXAMPLES / "LAB6NC.xye")
CELL = "4.15678"


def test_instrument_and_fit_return_the_files_of_the_binary(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    assert granul_binary(["instrument", "--standard", NIST, "--cell", CELL, "-o", "bin.json"],
                         tmp_path)[0] == 0
    model = granul.instrument(NIST, cell=[float(CELL)], output="module.json")
    assert model == json.loads((tmp_path / "bin.json").read_text())

    status, _, err = granul_binary(["fit", "--instrument", "bin.json", "--specimen", SPECIMEN,
                                    "--cell", CELL, "--space-group", "Pm-3m", "--no-variations",
                                    "--as", "bin"], tmp_path)
    assert status == 0, err
    fit = granul.fit(SPECIMEN, instrument="bin.json", cell=[float(CELL)], space_group="Pm-3m",
                     variations=False, name="module", folder=tmp_path / "out")
    assert fit == json.loads((tmp_path / "bin.fit.json").read_text())
    assert (tmp_path / "out" / "module.fit.txt").exists()


@pytest.mark.parametrize("call, args, error", [
    # No instrument at all: refused before anything is read.
    (lambda: granul.fit(SPECIMEN, cell=[4.15678]), ["fit", "--specimen", SPECIMEN, "--cell", CELL],
     granul.Refusal),
    # A model file that is not JSON: an input that cannot be read.
    (lambda: granul.fit(SPECIMEN, instrument="bad.json", cell=[4.15678]),
     ["fit", "--instrument", "bad.json", "--specimen", SPECIMEN, "--cell", CELL], granul.InputError),
    (lambda: granul.instrument("missing.xy", cell=[4.15678], output="m.json"),
     ["instrument", "--standard", "missing.xy", "--cell", CELL, "-o", "m.json"], granul.InputError),
])
def test_a_refused_or_unreadable_tool_raises_the_binary_s_message(tmp_path, monkeypatch, call, args,
                                                                   error):
    (tmp_path / "bad.json").write_text("{ not json\n")
    monkeypatch.chdir(tmp_path)
    status, _, err = granul_binary(args, tmp_path)
    assert status in (1, 2)
    with pytest.raises(error) as raised:
        call()
    assert "granul " + args[0] + ": " + str(raised.value) == err.strip()
