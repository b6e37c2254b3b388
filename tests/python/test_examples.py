"""The examples in docs/: the plot of the bundled example, and pairs mapped over Dask workers."""
import os
import pathlib
import subprocess
import sys

import granul
from conftest import EXAMPLES, SOURCE, granul_binary, without_stamp

DOCS = SOURCE / "docs"
sys.path.insert(0, str(DOCS))
import dask_example  # noqa: E402

NIST = EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif"
# Four pairs of different reflections from the example's reference scan and broadened pattern.
REFLECTION_SETS = ["100,110,111,200", "110,111,200,210", "100,111,200,210,211",
                   "100,110,111,200,210,211"]


def test_the_python_example_saves_its_williamson_hall_plot(tmp_path):
    done = subprocess.run([sys.executable, str(DOCS / "python_example.py"), str(tmp_path)],
                          env=os.environ, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "williamson_hall.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert (tmp_path / "LAB6LAB6NC.json").exists()


def make_pairs(folder):
    for i, hkl in enumerate(REFLECTION_SETS):
        pair = folder / f"pair{i}"
        pair.mkdir()
        status, _, err = granul_binary(
            ["import", "--reference", str(NIST), "--broadened", str(EXAMPLES / "LAB6NC.xye"),
             "--cell", "4.15678", "--hkl", hkl, "--window", "1.5", "--as", "LAB6", "LAB6NC"], pair)
        assert status == 0, err


def test_dask_on_two_worker_processes_gives_the_results_of_calls_in_one_process(tmp_path):
    make_pairs(tmp_path)
    on_cluster = dask_example.main(tmp_path)
    assert sorted(on_cluster) == [f"pair{i}" for i in range(4)]
    for name, results in on_cluster.items():
        pair = tmp_path / name
        here = granul.run(pair / "LAB6", pair / "LAB6NC", pair / "LAB6", folder=pair / "here")
        assert without_stamp(results) == without_stamp(here)
    assert sorted(len(r["reflections"]) for r in on_cluster.values()) == [4, 4, 5, 6]
