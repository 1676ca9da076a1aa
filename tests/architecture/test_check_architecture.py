#!/usr/bin/env python3
"""check_architecture.py on small made-up trees: each kind of fault is found, a sound tree
passes."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("check_architecture.py")


def make_tree(root: Path, libraries: dict, document: dict) -> None:
    """libraries: name -> (folder, [links]); document: name -> [links] as the table says."""
    for name, (folder, links) in libraries.items():
        d = root / folder
        d.mkdir(parents=True, exist_ok=True)
        text = f"add_library({name} STATIC a.cpp)\n"
        if links:
            text += f"target_link_libraries({name} PUBLIC {' '.join(links)} Qt6::Core)\n"
        (d / "CMakeLists.txt").write_text(text, encoding="utf-8")
    rows = ["| Library | Folder | Stands on |", "|---|---|---|"]
    for name, links in document.items():
        stands = ", ".join(f"`{x}`" for x in links) or "—"
        rows.append(f"| `{name}` | `src/x` | {stands} |")
    (root / "docs").mkdir()
    (root / "docs" / "ARCHITECTURE.md").write_text("\n".join(rows) + "\n", encoding="utf-8")


def run(libraries: dict, document: dict):
    with tempfile.TemporaryDirectory() as tmp:
        make_tree(Path(tmp), libraries, document)
        done = subprocess.run([sys.executable, str(CHECK), tmp], capture_output=True, text=True)
        return done.returncode, done.stdout


SOUND = {"wl_core": ("src/core", []), "wl_text": ("src/text", ["wl_core"]),
         "wl_sim": ("sim", ["wl_text"])}
SOUND_DOC = {"wl_core": [], "wl_text": ["wl_core"], "wl_sim": ["wl_text"]}


class CheckArchitecture(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run(SOUND, SOUND_DOC)
        self.assertEqual(code, 0, out)
        self.assertIn("3 libraries", out)

    def test_each_fault_is_found(self):
        cases = [
            ("undocumented library", SOUND, {k: v for k, v in SOUND_DOC.items() if k != "wl_sim"},
             "wl_sim is built but not in the document"),
            ("documented, not built", SOUND, {**SOUND_DOC, "wl_gone": []},
             "wl_gone is in the document but not built"),
            ("arrow not documented", {**SOUND, "wl_sim": ("sim", ["wl_text", "wl_core"])},
             SOUND_DOC, "wl_sim: the build adds wl_core, the document adds none"),
            ("arrow documented only", SOUND, {**SOUND_DOC, "wl_sim": ["wl_text", "wl_core"]},
             "wl_sim: the build adds none, the document adds wl_core"),
            ("cycle", {**SOUND, "wl_core": ("src/core", ["wl_sim"])},
             {**SOUND_DOC, "wl_core": ["wl_sim"]}, "a cycle: "),
        ]
        for what, libraries, document, fault in cases:
            with self.subTest(what):
                code, out = run(libraries, document)
                self.assertEqual(code, 1, out)
                self.assertIn(fault, out)


if __name__ == "__main__":
    unittest.main()
