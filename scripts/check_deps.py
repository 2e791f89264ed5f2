#!/usr/bin/env python3
"""Checks that every #include "..." of a project header is reachable through the including
target's declared dependencies, from the targets a configured build tree describes (CMake's file
API, which this script asks for; configure the tree again after the first run).

A header belongs to the targets that compile a source in its folder or are defined there. A file
of a target may include a header of its own target or of a target its dependencies reach. A
header of executables alone (a test's or a tool's helper) may be included from its own folder and
the folders below it. Usage: scripts/check_deps.py BUILD_DIR [BUILD_DIR...]; exit status 1 with
one line per include that breaks the rule.
"""
import json
import os
import re
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_EXTENSIONS = (".c", ".cc", ".cpp", ".h", ".hpp")


def request_codemodel(build):
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    if not os.path.exists(query):
        os.makedirs(os.path.dirname(query), exist_ok=True)
        open(query, "w").close()
        return False
    return True


def load_targets(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    with open(os.path.join(reply, index)) as f:
        codemodel_file = json.load(f)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, codemodel_file)) as f:
        codemodel = json.load(f)
    source_dir = os.path.realpath(codemodel["paths"]["source"])
    build_dir = os.path.realpath(codemodel["paths"]["build"])
    targets = {}
    for configuration in codemodel["configurations"][:1]:
        for entry in configuration["targets"]:
            with open(os.path.join(reply, entry["jsonFile"])) as f:
                t = json.load(f)
            sources = []
            for s in t.get("sources", []):
                path = os.path.realpath(os.path.join(source_dir, s["path"]))
                # Generated files in the build tree are no part of any folder.
                if (path.startswith(ROOT + os.sep) and not path.startswith(build_dir + os.sep)
                        and path.endswith(SOURCE_EXTENSIONS) and os.path.isfile(path)):
                    sources.append(path)
            targets[t["id"]] = {
                "name": t["name"],
                "type": t["type"],
                "folder": os.path.realpath(os.path.join(source_dir, t["paths"]["source"])),
                "sources": sources,
                "deps": [d["id"] for d in t.get("dependencies", [])],
            }
    return targets


def closure(targets, tid, memo):
    if tid in memo:
        return memo[tid]
    memo[tid] = set()
    reach = {tid}
    for d in targets[tid]["deps"]:
        if d in targets:
            reach |= closure(targets, d, memo)
    memo[tid] = reach
    return reach


def resolve(include, including):
    for base in (os.path.dirname(including), ROOT):
        path = os.path.realpath(os.path.join(base, include))
        if os.path.isfile(path):
            return path if path.startswith(ROOT + os.sep) else None
    return None


def is_below(folder, path):
    return os.path.dirname(path) == folder or os.path.dirname(path).startswith(folder + os.sep)


def check(build):
    targets = load_targets(build)
    owners = {}  # folder -> target ids
    for tid, t in targets.items():
        folders = {os.path.dirname(s) for s in t["sources"]} | {t["folder"]}
        for folder in folders:
            owners.setdefault(folder, set()).add(tid)
    libraries = {tid for tid, t in targets.items() if t["type"].endswith("LIBRARY")}
    memo = {}
    problems = set()
    checked = set()
    for tid, t in targets.items():
        reach = closure(targets, tid, memo)
        folders = {os.path.dirname(s) for s in t["sources"]}
        files = set(t["sources"])
        for folder in folders:
            for name in os.listdir(folder):
                if name.endswith((".h", ".hpp")):
                    files.add(os.path.join(folder, name))
        for path in sorted(files):
            if (tid, path) in checked:
                continue
            checked.add((tid, path))
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for include in INCLUDE.findall(text):
                header = resolve(include, path)
                if header is None:
                    continue
                header_owners = owners.get(os.path.dirname(header), set())
                if header_owners & reach:
                    continue
                helper_folder = os.path.dirname(header)
                if not (header_owners & libraries) and is_below(helper_folder, path):
                    continue
                names = ", ".join(sorted(targets[o]["name"] for o in header_owners)) or "no target"
                problems.add("%s (target %s) includes %s, of %s, which it does not depend on"
                             % (os.path.relpath(path, ROOT), t["name"],
                                os.path.relpath(header, ROOT), names))
    return problems


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = set()
    for build in sys.argv[1:]:
        if not request_codemodel(build):
            print("check_deps: asked %s for its code model; configure it again" % build,
                  file=sys.stderr)
            return 2
        problems |= check(build)
    for line in sorted(problems):
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
