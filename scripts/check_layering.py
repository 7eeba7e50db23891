#!/usr/bin/env python3
"""Checks that every folder of src/ includes only the folders below it in the layer order.

Order (a folder may include itself and any folder of a lower rank; folders of one rank do not
include each other):
  core, mvvm -> database -> services -> controls -> accounts -> evaluation, transactions
  -> templates -> import -> dialogs -> shell -> app

Libraries link the same way (see the top CMakeLists.txt): core, mvvm, database and services link
no Qt Widgets; the widgets come in with mvvm's bindings library, which controls and the folders
above it link.
"""
import pathlib
import re
import sys

RANKS = {
    "core": 0,
    "mvvm": 1,
    "database": 2,
    "services": 3,
    "controls": 4,
    "accounts": 5,
    "evaluation": 6,
    "transactions": 6,
    "templates": 7,
    "import": 8,
    "dialogs": 9,
    "shell": 10,
    "app": 11,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.MULTILINE)


def main(src: pathlib.Path) -> int:
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in RANKS:
            faults.append(f"{path}: folder '{folder}' has no place in the layer order")
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target == folder:
                continue
            line = text.count("\n", 0, match.start()) + 1
            if target not in RANKS:
                faults.append(f"{path}:{line}: includes unknown folder '{target}'")
            elif RANKS[target] >= RANKS[folder]:
                faults.append(f"{path}:{line}: {folder} may not include {target}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))
