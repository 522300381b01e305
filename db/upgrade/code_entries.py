"""Filters `pg_restore -l` of a fresh database down to its code: every
function, view and trigger with their grants and comments, but the
functions that tables use (their pg_dump names, one a line, in the file
given as argument), which an upgrade keeps as its steps made them."""
import re
import sys

kept = {line.strip() for line in open(sys.argv[1], encoding="utf-8") if line.strip()}
entry = re.compile(r"^\d+; \d+ \d+ (?P<desc>[A-Z ]+?) (?P<schema>\S+) (?P<tag>.*) (?P<owner>\S+)$")
code = {"FUNCTION", "PROCEDURE", "AGGREGATE", "VIEW", "TRIGGER"}
views = set()
lines = sys.stdin.read().splitlines()
for line in lines:
    m = entry.match(line)
    if m and m["desc"] == "VIEW":
        views.add(m["tag"])
for line in lines:
    m = entry.match(line)
    if not m:
        continue
    desc, tag = m["desc"], m["tag"]
    if desc in ("ACL", "COMMENT"):
        kind, _, name = tag.partition(" ")
        if kind in ("FUNCTION", "PROCEDURE", "AGGREGATE"):
            keep = name.replace('"', "") not in kept
        else:
            keep = kind in ("TABLE", "VIEW") and name in views
    else:
        keep = desc in code and not (desc in ("FUNCTION", "PROCEDURE", "AGGREGATE") and tag.replace('"', "") in kept)
    if keep:
        print(line)
