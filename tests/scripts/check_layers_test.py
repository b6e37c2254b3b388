"""scripts/check_layers.py on small made-up source trees: it passes a graph without a cycle, names
a cycle with a file and line for each arrow, and refuses a tree without src/."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"


def run(files, *options):
    """Writes {path under src/: text} into a temporary tree and runs the script on it."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, "src", name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), *options, root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


# A tool above a lower folder above the bottom, and includes the graph must not count:
# system headers, a folder's own files, a name that is no folder under src/.
LAYERED = {
    "platform/units.h": "#include <vector>\n",
    "formats/text.h": '#include "platform/units.h"\n#include "formats/other.h"\n',
    "import/windows.cpp": '#include "formats/text.h"\n  #include "generated/schema.h"\n',
    "instrument/model.cpp": '#include "import/windows.h"\n',
}


class CheckLayers(unittest.TestCase):
    def test_a_graph_without_a_cycle_passes_and_prints(self):
        status, out, err = run(LAYERED, "--print")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "formats -> platform", "import -> formats", "instrument -> import", "platform ->"])

    def test_a_cycle_is_named_with_a_file_and_line_per_arrow(self):
        # formats -> platform -> import -> formats, closed by line 3 of a platform file.
        files = dict(LAYERED)
        files["platform/clock.cpp"] = '// the clock\n\n#include "import/windows.h"\n'
        status, _, err = run(files)
        self.assertEqual(status, 1)
        lines = err.splitlines()
        self.assertIn("formats -> platform -> import -> formats", lines[0])
        self.assertEqual(lines[1:], [
            "  formats -> platform: src/formats/text.h:1",
            "  platform -> import: src/platform/clock.cpp:3",
            "  import -> formats: src/import/windows.cpp:1",
        ])

    def test_a_tree_without_src_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            done = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True,
                                  text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("no folder", done.stderr)


if __name__ == "__main__":
    unittest.main()
