"""granul.run against `granul run` on the same files: the same results, errors and refusals."""
import concurrent.futures
import json
import shutil

import pytest

import granul
from conftest import granul_binary, lines_without_stamp, without_stamp

RUN = ["run", "--reference", "LAB6", "--broadened", "LAB6NC", "--instructions", "LAB6"]


def test_run_returns_the_figures_and_files_of_the_binary(example):
    status, _, err = granul_binary(RUN + ["--output-dir", "binary"], example)
    assert status == 0, err
    results = granul.run(example / "LAB6", example / "LAB6NC.IDL", example / "LAB6.GIN",
                         folder=example / "module")
    binary = json.loads((example / "binary" / "LAB6LAB6NC.json").read_text())
    # The two runs agree in everything but the second each was made in.
    assert without_stamp(results) == without_stamp(binary)
    # The files beside the results are the program's own too.
    module = json.loads((example / "module" / "LAB6LAB6NC.json").read_text())
    assert without_stamp(module) == without_stamp(binary)
    csv = "LAB6LAB6NC.csv"
    assert lines_without_stamp(example / "module" / csv) == lines_without_stamp(example / "binary" / csv)


def corrupt_count(example):
    """LAB6NC.IDL with a letter in the count of its third line (the first window's first count)."""
    path = example / "LAB6NC.IDL"
    lines = path.read_text().splitlines(keepends=True)
    lines[2] = lines[2].replace("0", "x", 1)
    path.write_text("".join(lines))


@pytest.mark.parametrize("spoil, error, place", [
    (lambda d: (d / "LAB6NC.IDL").unlink(), granul.InputError, (None, None, None)),
    (corrupt_count, granul.InputError, ("LAB6NC.IDL", 3, (1, 10))),
    (lambda d: (d / "LAB6LAB6NC.GPN").write_text("an earlier report\n"), granul.Refusal, None),
])
def test_a_bad_run_raises_the_binary_s_message(example, tmp_path_factory, monkeypatch, spoil,
                                               error, place):
    spoil(example)
    copy = shutil.copytree(example, tmp_path_factory.mktemp("binary") / "run")
    status, _, err = granul_binary(RUN, copy)
    assert status != 0
    monkeypatch.chdir(example)  # the same names as the binary's, for the same message
    with pytest.raises(error) as raised:
        granul.run("LAB6", "LAB6NC", "LAB6")
    # The binary says what kind of error ended the run; the exception's type says it here.
    assert str(raised.value) == err.strip().removeprefix("granul run: ").removeprefix("input error: ")
    if place is not None:
        e = raised.value
        assert (e.file, e.line, e.columns) == place


def test_a_forced_run_overwrites_its_outputs(example):
    first = granul.run(example / "LAB6", example / "LAB6NC", folder=example)
    again = granul.run(example / "LAB6", example / "LAB6NC", folder=example, force=True)
    assert without_stamp(again) == without_stamp(first)


def test_runs_on_threads_give_the_results_of_runs_one_after_the_other(example):
    # Two instruction sets, so that runs which shared anything would mix different figures.
    jobs = [(instructions, f"{where}{i}") for where in ("sequential", "threads")
            for i, instructions in enumerate([example / "LAB6", None, example / "LAB6", None])]

    def run(job):
        instructions, folder = job
        return granul.run(example / "LAB6", example / "LAB6NC", instructions, folder=example / folder)

    sequential = [run(job) for job in jobs[:4]]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        threaded = list(pool.map(run, jobs[4:]))
    assert [without_stamp(r) for r in threaded] == [without_stamp(r) for r in sequential]
    assert sequential[0] != sequential[1]
