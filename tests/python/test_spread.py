"""granul.spread against `granul spread` on the bundled example: the same seed, the same figures."""
import json

import pytest

import granul
from conftest import granul_binary, without_stamp

RUNS, SEED = 6, 11


def test_spread_returns_the_results_and_table_of_the_binary(example):
    status, _, err = granul_binary(["spread", "--reference", "LAB6", "--broadened", "LAB6NC",
                                    "--instructions", "LAB6", "--runs", str(RUNS), "--seed",
                                    str(SEED), "--jobs", "3"], example)
    assert status == 0, err
    # One thread here, three there: the table does not depend on how many.
    results = granul.spread(example / "LAB6", example / "LAB6NC", example / "LAB6.GIN", runs=RUNS,
                            seed=SEED, threads=1, folder=example / "module")
    binary = json.loads((example / "LAB6LAB6NC.json").read_text())
    assert results["spread"] and without_stamp(results) == without_stamp(binary)
    csv = "LAB6LAB6NC.spread.csv"
    assert (example / "module" / csv).read_text() == (example / csv).read_text()

    other = granul.spread(example / "LAB6", example / "LAB6NC", example / "LAB6", runs=RUNS,
                          seed=SEED + 1, folder=example / "other")
    assert other["spread"] != results["spread"]


@pytest.mark.parametrize("call, error, message", [
    (lambda d: granul.spread(d / "LAB6", d / "MISSING", runs=4), granul.InputError,
     "MISSING.IDL does not exist"),
    (lambda d: granul.spread(d / "LAB6", d / "LAB6NC", runs=4, folder=d / "earlier"),
     granul.Refusal, "LAB6LAB6NC.GPN"),
    (lambda d: granul.spread(d / "LAB6", d / "LAB6NC", runs=1), ValueError, "runs: 1"),
])
def test_a_bad_spread_raises_before_any_replica(example, call, error, message):
    (example / "earlier").mkdir()
    (example / "earlier" / "LAB6LAB6NC.GPN").write_text("an earlier report\n")
    with pytest.raises(error, match=message):
        call(example)
    assert not (example / "LAB6LAB6NC.spread.csv").exists()
