#!/usr/bin/env python3
"""Reads HTML mark-up, one piece per line, from the file named first, parses each with Python's
html.parser and writes one line per piece to the file named second: the comments and the start
tags found, in order, as "comment TEXT" and "tag NAME a=VALUE b" (an attribute without a value
is its name alone), joined by " | "."""
import html.parser
import sys


class Collect(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items = []

    def handle_comment(self, data):
        self.items.append("comment " + data)

    def handle_starttag(self, tag, attrs):
        parts = ["tag " + tag]
        for name, value in attrs:
            parts.append(name if value is None else "%s=%s" % (name, value))
        self.items.append(" ".join(parts))


def main():
    with open(sys.argv[1], encoding="latin-1") as source, \
            open(sys.argv[2], "w", encoding="latin-1") as out:
        for line in source.read().split("\n"):
            if not line:
                continue
            parser = Collect()
            parser.feed(line)
            parser.close()
            out.write(" | ".join(parser.items) + "\n")


if __name__ == "__main__":
    main()
