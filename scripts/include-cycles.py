#!/usr/bin/env python3
"""Prints every include cycle of three or more components under platform/.

A header and its source (Foo.h, Foo_p.h, Foo.cpp) count as one component, because a class
and its own source may know each other freely; what must not happen is a ring of three
classes that can only be understood, built or changed together.  Exit code 1 if any.

Usage: scripts/include-cycles.py [ROOT]   (ROOT defaults to the tree's platform/)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = ('.h', '.cpp')


def component_of(path):
    """platform/forms/TForm.cpp and platform/forms/internal/TForm_p.h both name forms/TForm."""
    stem, _ = os.path.splitext(path)
    folder, name = os.path.split(stem)
    if name.endswith('_p'):
        name = name[:-2]
    if os.path.basename(folder) == 'internal':
        folder = os.path.dirname(folder)
    return os.path.join(folder, name)


def read_graph(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(folder, name)
                files[os.path.relpath(full, root)] = full
    by_basename = {}
    for rel in files:
        by_basename.setdefault(os.path.basename(rel), []).append(rel)

    def resolve(including, target):
        # The same lookup the compiler does for our quoted includes: beside the file first,
        # then relative to the library roots (platform/ and platform/<library>/).
        library = including.split(os.sep)[0]
        for candidate in (os.path.join(os.path.dirname(including), target),
                          target, os.path.join(library, target)):
            candidate = os.path.normpath(candidate)
            if candidate in files:
                return candidate
        matches = by_basename.get(os.path.basename(target), [])
        return matches[0] if len(matches) == 1 else None

    graph = {}
    for rel, full in files.items():
        node = component_of(rel)
        graph.setdefault(node, set())
        with open(full, encoding='utf-8', errors='replace') as handle:
            text = handle.read()
        for target in INCLUDE.findall(text):
            hit = resolve(rel, target)
            if hit is not None and component_of(hit) != node:
                graph[node].add(component_of(hit))
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm, iterative so a deep tree cannot hit the recursion limit."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                result.append(sorted(component))
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'platform')
    graph = read_graph(root)
    cycles = sorted(c for c in strongly_connected(graph) if len(c) >= 3)
    for members in cycles:
        print(f'include cycle of {len(members)} components:')
        for member in members:
            inside = sorted(m for m in graph[member] if m in members)
            print(f'  {member} -> {", ".join(inside)}')
    if cycles:
        return 1
    print(f'no include cycle of three or more components among {len(graph)} components')
    return 0


if __name__ == '__main__':
    sys.exit(main())
