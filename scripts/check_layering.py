#!/usr/bin/env python3
"""Checks the layering of src/.

1. Every folder of src/ includes only the folders below it in the layer order.

   Order (a folder may include itself and any folder of a lower rank; folders of one rank do not
   include each other):
     core, mvvm -> database -> services -> controls -> accounts -> evaluation, transactions
     -> templates -> import -> dialogs -> shell -> app

   Libraries link the same way (see the top CMakeLists.txt): core, mvvm, database and services link
   no Qt Widgets; the widgets come in with mvvm's bindings library, which controls and the folders
   above it link.

2. SQL and the raw SQLite API stay in database/: outside it, no code names sqlite3 or a sqlite3_
   function or type, includes sqlite3.h, or holds SQL text in a string literal. Only code counts
   (comments are skipped), and SQL is recognised by its upper-case statement forms ("SELECT ",
   "INSERT INTO", "UPDATE x SET", "PRAGMA x", ...), so ordinary words in texts do not trip it.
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
SQL_FOLDER = "database"
# [ \t]*, not \s*: a match must start on its own line, so that its line number is right.
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^/"]+)/[^"]+"', re.MULTILINE)
ANY_INCLUDE = re.compile(r"^[ \t]*#[ \t]*include\b[^\n]*", re.MULTILINE)
SQLITE_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"][^>"]*\bsqlite3\.h[>"]', re.MULTILINE)
SQLITE_NAME = re.compile(r"\bsqlite3(?:_\w*)?\b")
# Upper-case statement forms only: "Select a file" or "update" in a text are not SQL.
SQL_TEXT = re.compile(
    r"\bSELECT(?:\s|$)"
    r"|\bINSERT\s+(?:OR\s+\w+\s+)?INTO\b"
    r"|\bREPLACE\s+INTO\b"
    r"|\bUPDATE\s+(?:\w+|%\d+)\s+SET\b"
    r"|\bDELETE\s+FROM\b"
    r"|\b(?:CREATE|DROP|ALTER)\s+(?:TEMP\s+|TEMPORARY\s+|UNIQUE\s+)?(?:TABLE|INDEX|TRIGGER|VIEW)\b"
    r"|\bPRAGMA\s+\w+"
    r"|\bBEGIN\s+(?:IMMEDIATE|EXCLUSIVE|DEFERRED|TRANSACTION)\b"
    r"|\b(?:ATTACH|DETACH)\s+DATABASE\b"
    r"|^\s*(?:COMMIT|ROLLBACK|VACUUM|END\s+TRANSACTION)\s*;?\s*$"
)
# A comment, a string or character literal (raw strings included), or anything else.
TOKEN = re.compile(
    r'//[^\n]*'
    r'|/\*.*?\*/'
    r'|(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\((?P<raw>.*?)\)(?P=delim)"'
    r'|(?:u8|[uUL])?"(?P<str>(?:[^"\\\n]|\\.)*)"'
    r"|(?:u8|[uUL])?'(?:[^'\\\n]|\\.)*'",
    re.DOTALL,
)


def split_code(text: str):
    """Returns the code with comments and literals blanked (lines kept) and the string literals
    as (offset, contents)."""
    code = []
    strings = []
    last = 0
    for match in TOKEN.finditer(text):
        code.append(text[last : match.start()])
        token = match.group(0)
        if match.group("raw") is not None:
            strings.append((match.start(), match.group("raw")))
        elif match.group("str") is not None:
            strings.append((match.start(), match.group("str")))
        # Keep the line breaks so offsets in the code give the right line numbers.
        code.append(re.sub(r"[^\n]", " ", token))
        last = match.end()
    code.append(text[last:])
    return "".join(code), strings


def line_of(text: str, offset: int) -> int:
    return text.count("\n", 0, offset) + 1


def check_sql(path: pathlib.Path, text: str, faults: list) -> None:
    for match in SQLITE_INCLUDE.finditer(text):
        faults.append(f"{path}:{line_of(text, match.start())}: includes the SQLite API outside {SQL_FOLDER}/")
    code, strings = split_code(text)
    # Included file names are no uses (the include itself is reported above).
    code = ANY_INCLUDE.sub(lambda m: " " * len(m.group(0)), code)
    for match in SQLITE_NAME.finditer(code):
        faults.append(
            f"{path}:{line_of(text, match.start())}: uses the SQLite API ({match.group(0)}) outside {SQL_FOLDER}/"
        )
    for offset, contents in strings:
        match = SQL_TEXT.search(contents)
        if match:
            faults.append(
                f"{path}:{line_of(text, offset)}: SQL text \"{match.group(0).strip()}\" outside {SQL_FOLDER}/"
            )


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
            line = line_of(text, match.start())
            if target not in RANKS:
                faults.append(f"{path}:{line}: includes unknown folder '{target}'")
            elif RANKS[target] >= RANKS[folder]:
                faults.append(f"{path}:{line}: {folder} may not include {target}")
        if folder != SQL_FOLDER:
            check_sql(path, text, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))
