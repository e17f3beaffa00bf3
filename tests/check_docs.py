# SPDX-License-Identifier: BSD-3-Clause
"""The function reference: a page for every function that inst/Contents.m
lists, every link and anchor resolving inside the folder, nothing fetched
from elsewhere, and no page showing raw Texinfo.

    check_docs.py <doc folder> <inst/Contents.m>
"""
import html.parser
import os
import re
import sys


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.sources, self.ids, self.text = [], [], set(), []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "a" and "name" in a:
            self.ids.add(a["name"])
        if tag == "a" and "href" in a:
            self.links.append(a["href"])
        for attr in ("src", "srcset"):
            if attr in a:
                self.sources.append(a[attr])
        if tag == "link":
            self.sources.append(a.get("href", ""))
        if tag in ("style", "script"):
            self.skip += 1
            if tag == "script":
                self.sources.append("<script>")

    def handle_endtag(self, tag):
        if tag in ("style", "script"):
            self.skip -= 1

    def handle_data(self, data):
        if not self.skip:
            self.text.append(data)


# What a Texinfo command looks like once formatting failed to consume it.
RAW = re.compile(r"@(?:[a-z]+\{|(?:var|code|end|example|group|item|itemize|deftypefnx?|seealso|result|"
                 r"samp|math|emph|strong|ref|uref|noindent|table|dots|qcode|tab|multitable)\b)")


def main(folder, contents):
    names = re.findall(r"(?m)^%   (\w+)\s+-", open(contents, encoding="utf-8").read())
    faults = []
    pages = {}
    for f in sorted(os.listdir(folder)):
        if f.endswith(".html"):
            p = Page()
            p.feed(open(os.path.join(folder, f), encoding="utf-8").read())
            pages[f] = p
    if "index.html" not in pages:
        faults.append("no index.html")
    for n in names:
        if n + ".html" not in pages:
            faults.append(f"no page for {n}")
        elif n + ".html" not in pages.get("index.html", Page()).links:
            faults.append(f"index.html does not link {n}")
    for f, p in pages.items():
        for src in p.sources:
            faults.append(f"{f} loads {src}")
        for href in p.links:
            if re.match(r"[a-z]+:", href):
                faults.append(f"{f} links outside the reference: {href}")
                continue
            target, _, anchor = href.partition("#")
            target = target or f
            if target not in pages:
                faults.append(f"{f} links the missing page {href}")
            elif anchor and anchor not in pages[target].ids:
                faults.append(f"{f} links the missing anchor {href}")
        text = "".join(p.text)
        for m in RAW.finditer(text):
            faults.append(f"{f} shows raw Texinfo: ...{text[max(0, m.start() - 30):m.end() + 30]!r}...")
        if f != "index.html" and "See also" not in text:
            faults.append(f"{f} has no 'See also'")
    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages, {sum(len(p.links) for p in pages.values())} links, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
