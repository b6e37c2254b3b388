"""GRANUL on many pairs with Dask: granul.run mapped over a folder of pairs.

Each subfolder of FOLDER is one pair as `granul import` leaves it: the reference REF.IDL, the
broadened pattern file beside it and the instruction file REF.GIN. Every pair runs on a Dask
worker; its files go into the subfolder's results/ folder, its results record comes back as a
plain dict.

    PYTHONPATH=build/python python3 docs/dask_example.py FOLDER [SCHEDULER_ADDRESS]

Without a scheduler's address it starts a LocalCluster of two worker processes on this
machine; on a cluster, give the address of its scheduler (tcp://HOST:8786). The workers need
the granul module on their Python path as well.
"""
import pathlib
import sys

from dask.distributed import Client, LocalCluster

import granul


def pair_files(pair):
    """(reference, broadened, instructions) of a pair's folder, each without its extension."""
    reference = next(pair.glob("*.GIN")).with_suffix("")
    broadened = [p for p in sorted(pair.glob("*.IDL")) if p.stem != reference.name]
    if len(broadened) != 1:
        raise ValueError(f"{pair}: expected the reference and one broadened pattern file")
    return str(reference), str(broadened[0].with_suffix("")), str(reference)


def run_pair(pair):
    """One pair on a worker: its results record, a plain picklable dict."""
    reference, broadened, instructions = pair_files(pathlib.Path(pair))
    return granul.run(reference, broadened, instructions,
                      folder=str(pathlib.Path(pair) / "results"), force=True)


def run_folder(folder, client):
    """The results of every pair of the folder, by the pair's subfolder name."""
    pairs = sorted(str(p) for p in pathlib.Path(folder).iterdir() if p.is_dir())
    futures = client.map(run_pair, pairs)
    return {pathlib.Path(p).name: r for p, r in zip(pairs, client.gather(futures))}


def main(folder, address=None):
    if address:
        with Client(address) as client:
            return run_folder(folder, client)
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        return run_folder(folder, client)


if __name__ == "__main__":
    for name, results in main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None).items():
        sizes = ", ".join(f"{c['size']:.1f}" for c in results["cases"][:3])
        print(f"{name}: {len(results['reflections'])} reflections, sizes {sizes} A, ...")
