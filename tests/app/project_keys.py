#!/usr/bin/env python3
"""Prints the __PROJECT__ entries of a project file as Python's sqlite3 reads them, one
"KEY=VALUE" line each, in key and sequence order (texts are stored as BLOBs of Windows-1252).

usage: project_keys.py FILE
"""
import sqlite3
import sys

db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
rows = db.execute("SELECT key, value FROM entry WHERE CAST(section AS TEXT) = '__PROJECT__' "
                  "ORDER BY CAST(key AS TEXT), seq")
for key, value in rows:
    print("%s=%s" % (bytes(key).decode("cp1252"), bytes(value).decode("cp1252")))
