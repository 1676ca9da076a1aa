#!/usr/bin/env python3
"""The libraries' arrows as the architecture document lists them, against the build's own.

Reads docs/ARCHITECTURE.md's table of libraries (a row per library: `| `wl_x` | folder | stands
on |`, the last column the wl_ libraries it names, or a dash) and every CMakeLists.txt under src/
and sim/: the libraries each one defines and the wl_ libraries its target_link_libraries name.
Fails when a library is missing from either side, when a library's declared dependencies differ
from the document's, or when the arrows make a cycle.

    check_architecture.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path


def document_arrows(doc: Path) -> dict:
    arrows = {}
    row = re.compile(r"^\|\s*`(wl_\w+)`\s*\|[^|]*\|([^|]*)\|")
    for line in doc.read_text(encoding="utf-8").splitlines():
        m = row.match(line)
        if m:
            arrows[m.group(1)] = set(re.findall(r"wl_\w+", m.group(2)))
    return arrows


def build_arrows(root: Path) -> dict:
    arrows = {}
    for cmake in sorted([*root.glob("src/**/CMakeLists.txt"), *root.glob("sim/CMakeLists.txt")]):
        text = re.sub(r"#[^\n]*", "", cmake.read_text(encoding="utf-8"))
        for name in re.findall(r"add_library\(\s*(wl_\w+)", text):
            arrows.setdefault(name, set())
        for name, args in re.findall(r"target_link_libraries\(\s*(wl_\w+)([^)]*)\)", text):
            arrows.setdefault(name, set()).update(re.findall(r"\bwl_\w+", args))
    return arrows


def cycle(arrows: dict):
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(arrows.get(node, ())):
            if state.get(nxt) == "open":
                return path + [node, nxt]
            if nxt not in state:
                found = visit(nxt, path + [node])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(arrows):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main() -> int:
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    documented = document_arrows(root / "docs" / "ARCHITECTURE.md")
    built = build_arrows(root)
    faults = []
    if not documented:
        faults.append("docs/ARCHITECTURE.md lists no library")
    for name in sorted(set(built) - set(documented)):
        faults.append(f"{name} is built but not in the document")
    for name in sorted(set(documented) - set(built)):
        faults.append(f"{name} is in the document but not built")
    for name in sorted(set(built) & set(documented)):
        if built[name] != documented[name]:
            extra = ", ".join(sorted(built[name] - documented[name])) or "none"
            missing = ", ".join(sorted(documented[name] - built[name])) or "none"
            faults.append(f"{name}: the build adds {extra}, the document adds {missing}")
    found = cycle(built)
    if found:
        faults.append("a cycle: " + " -> ".join(found))
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(built)} libraries, their arrows as documented, no cycle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
