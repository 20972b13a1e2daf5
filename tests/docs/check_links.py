#!/usr/bin/env python3
"""Every relative link and picture in README.md and doc/*.md names a file
of the tree, and a #fragment names a heading of the page it points to (as
GitHub makes anchors of headings). One line per broken link, status 1."""
import glob
import os
import re
import sys

root = sys.argv[1]
pages = [os.path.join(root, 'README.md')] + sorted(glob.glob(os.path.join(root, 'doc', '*.md')))
link = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)\)')


def strip_code(text):
    text = re.sub(r'```.*?```', '', text, flags=re.S)
    return re.sub(r'`[^`\n]*`', '', text)


def anchors(path):
    found = set()
    for line in strip_code(open(path, encoding='utf-8').read()).split('\n'):
        m = re.match(r'#+\s+(.*)', line)
        if m:
            slug = re.sub(r'[^\w\- ]', '', m.group(1).strip().lower()).replace(' ', '-')
            found.add(slug)
    return found


broken = 0
for page in pages:
    text = open(page, encoding='utf-8').read()
    for number, line in enumerate(text.split('\n'), 1):
        for target in link.findall(re.sub(r'`[^`]*`', '', line)):
            if re.match(r'[a-z]+:', target):
                continue  # http:, https:, mailto:
            path, _, fragment = target.partition('#')
            where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            name = f'{os.path.relpath(page, root)}:{number}: {target}'
            if not os.path.exists(where):
                print(f'{name}: no such file'); broken += 1
            elif fragment and where.endswith('.md') and fragment not in anchors(where):
                print(f'{name}: no heading #{fragment}'); broken += 1
sys.exit(1 if broken else 0)
