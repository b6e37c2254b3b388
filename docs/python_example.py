"""GRANUL from Python: the bundled LaB6 example run, its Williamson-Hall points plotted.

Run it from the repository with the module on the path:

    PYTHONPATH=build/python python3 docs/python_example.py [OUTPUT_FOLDER]

It reads the bundled pattern files (examples/LAB6.IDL and LAB6NC.IDL), runs them with the
example's instructions (LAB6.GIN), writes the run's files and williamson_hall.png into
OUTPUT_FOLDER (default: example_output), and prints the figures it plots.
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display: the figure goes straight to a PNG
import matplotlib.pyplot as plt
import numpy as np

import granul

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def main(output=pathlib.Path("example_output")):
    # The broadened specimen as the import reads it: the whole pattern as arrays.
    measured = granul.read_pattern(EXAMPLES / "LAB6NC.xye")
    print(f"LAB6NC.xye: {measured['two_theta'].size} points, "
          f"{measured['two_theta'][0]:.3f} to {measured['two_theta'][-1]:.3f} degrees")

    results = granul.run(EXAMPLES / "LAB6", EXAMPLES / "LAB6NC", EXAMPLES / "LAB6",
                         folder=output, force=True)
    reflections = results["reflections"]
    x = np.array([r["one_over_d"] for r in reflections])
    for breadth, marker in (("integral_breadth_cos", "o"), ("fwhm_cos", "s")):
        y = np.array([r[breadth] for r in reflections])
        plt.plot(x, y, marker, label=breadth.replace("_cos", "").replace("_", " "))
    for r in reflections:
        plt.annotate("".join(str(i) for i in r["hkl"]), (r["one_over_d"], r["integral_breadth_cos"]),
                     textcoords="offset points", xytext=(4, 4))
    plt.xlabel("1/d (1/angstrom)")
    plt.ylabel("breadth cos(theta)/lambda (degrees 2-theta per angstrom)")
    plt.title(f"Williamson-Hall: {results['run']['name']}")
    plt.legend()
    png = pathlib.Path(output) / "williamson_hall.png"
    plt.savefig(png, dpi=100)
    for case in results["cases"]:
        print(f"{case['title']:26s} size {case['size']:10.2f} A  strain {case['epsilon']:.6f}")
    print(f"wrote {png}")
    return results


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path("example_output"))
