"""The tables of granul load into typed pandas frames as they stand.

Runs the real binary on the bundled example (`run`, a `batch` of a completed and a failed run,
and a short `spread`) in a fresh folder and reads NAME.csv, batch.csv and spread.csv with
pandas.read_csv and no options: figures must come out as float64, counts as int64, and only
the columns that hold names or messages as objects.

Usage: typed_tables.py GRANUL EXAMPLES_DIR
"""

import csv
import math
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pandas as pd

EXAMPLE_FILES = ["LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN", "answers.txt"]
# A float's shortest decimal never needs more than nine significant digits.
MAX_FLOAT_DIGITS = 9

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(granul, args, folder, stdin=None, statuses=(0,)):
    answers = stdin.read_bytes() if stdin else b""
    done = subprocess.run([granul, *args], cwd=folder, input=answers, capture_output=True,
                          check=False)
    if done.returncode not in statuses:
        sys.exit(f"granul {' '.join(args)} ended with {done.returncode}: {done.stderr.decode()}")


def example_folder(root, name, examples):
    folder = root / name
    folder.mkdir()
    for f in EXAMPLE_FILES:
        shutil.copy(examples / f, folder / f)
    return folder


def significant_digits(text):
    mantissa = re.sub(r"[eE].*$", "", text.lstrip("+-"))
    return len(mantissa.replace(".", "").lstrip("0").rstrip("0"))


def check_types(path, text_columns, int_columns):
    """Every column but the named ones is float64 (or wholly empty); texts are objects."""
    frame = pd.read_csv(path)
    for column, dtype in frame.dtypes.items():
        where = f"{path.name}: column {column} is {dtype}"
        if column in int_columns:
            check(dtype == "int64", where + ", not int64")
        elif column in text_columns or any(re.fullmatch(p, column) for p in text_columns):
            check(dtype == object or frame[column].isna().all(), where + ", not text")
        else:
            check(dtype == "float64", where + ", not float64")
    # The figures in the file as the shortest decimals of their floats.
    with open(path, newline="") as f:
        for number, row in enumerate(csv.DictReader(f), start=2):
            for column, field in row.items():
                if frame[column].dtype == "float64" and field:
                    check(significant_digits(field) <= MAX_FLOAT_DIGITS,
                          f"{path.name} line {number}: {column} = {field}, more than a float's")
    return frame


def check_results(folder):
    frame = check_types(folder / "LAB6LAB6NC.csv", {"group", "id", "quantity", "unit", "text", "warnings"},
                        set())
    case1 = frame[(frame.group == "case") & (frame.id == "1") & (frame.quantity == "size")]
    check(len(case1) == 1 and abs(case1.value.iloc[0] - 282.1) < 0.1,
          "LAB6LAB6NC.csv: case 1 size is not the report's 282.1 A")
    name = frame[(frame.group == "run") & (frame.quantity == "name")]
    check(list(name.text) == ["LAB6LAB6NC"], "LAB6LAB6NC.csv: the run's name is not in text")


def check_batch(folder):
    texts = {"reference", "broadened", "instructions", "output_folder", "status", "message",
             "warnings", r"subset\d+_members"}
    frame = check_types(folder / "batch.csv", texts, {"line"})
    done, failed = frame.iloc[0], frame.iloc[1]
    check(done.status == "completed" and done.message == "GRANUL FINALLY STOPS",
          f"batch.csv: the completed run reads {done.status!r}, {done.message!r}")
    # The bundled example's report: case 1 <D> 282.1 A, the 100/200 subset 211.5 A.
    check(abs(done.case1_spanosum_cauchy_size_angstrom - 282.1) < 0.1,
          "batch.csv: case 1 size is not the report's 282.1 A")
    check(done.subset1_members == "1 0 0; 2 0 0" and
          abs(done.subset1_effective_size_angstrom - 211.5) < 0.1,
          f"batch.csv: subset 1 is {done.subset1_members!r}")
    check(failed.status == "input error" and math.isnan(failed.case1_spanosum_cauchy_size_angstrom),
          "batch.csv: the failed run has figures or no error")


def check_spread(folder):
    frame = check_types(folder / "LAB6LAB6NC.spread.csv",
                        {"figure", "group", "id", "hkl", "quantity", "unit", "mark", "reason"},
                        {"replicas", "runs"})
    sizes = frame[frame.quantity.isin(["size", "effective_size"])]
    check(len(sizes) == 9 + 4, f"spread.csv: {len(sizes)} sizes, not 13")
    # Counting noise spreads the example's sizes by a few per cent: a fraction well below one.
    check(((sizes.relative_std_dev > 0) & (sizes.relative_std_dev < 0.2)).all(),
          "spread.csv: the relative spread of a size is not a small fraction")
    check(((sizes.p16 <= sizes["median"]) & (sizes["median"] <= sizes.p84)).all(),
          "spread.csv: a median outside the 16th to 84th percentiles")
    reflections = frame[frame.group == "reflection"]
    check(set(reflections.hkl) == {"1 0 0", "1 1 0", "1 1 1", "2 0 0", "2 2 0", "2 2 2"},
          f"spread.csv: the reflections are {sorted(set(reflections.hkl))}")


def main():
    granul, examples = sys.argv[1], Path(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        single = example_folder(root, "run", examples)
        run(granul, ["run", "--reference", "LAB6", "--broadened", "LAB6NC", "--instructions",
                     "LAB6"], single)
        check_results(single)

        batch = example_folder(root, "batch", examples)
        (batch / "list.csv").write_text("LAB6, LAB6NC, LAB6, out/done\n"
                                        "NONE, LAB6NC, LAB6, out/failed\n")
        run(granul, ["batch", "list.csv", "--jobs", "2"], batch, statuses=(2,))
        check_batch(batch)

        spread = example_folder(root, "spread", examples)
        run(granul, ["spread", "--runs", "6", "--seed", "3"], spread, stdin=spread / "answers.txt")
        check_spread(spread)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
