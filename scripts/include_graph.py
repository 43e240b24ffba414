#!/usr/bin/env python3
# The include graph of src/ between source units (a .h and its .cpp are one
# unit): prints its cycles and its upward includes, a unit of a lower layer
# including one of a higher layer. Layers, lowest first: records and shared
# utilities; repositories and platform; state holders; the engine (player/);
# the views; the composition root (setup_services, main).
# Usage: python3 scripts/include_graph.py [checkout]   (default: this checkout)
import os, re, sys
root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
src = os.path.join(root, 'src')
inc_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
units = {}
files = []
for d, _, fs in os.walk(src):
    for f in fs:
        if f.endswith(('.h', '.cpp')):
            files.append(os.path.relpath(os.path.join(d, f), src))
allfiles = set(files)
def unit(p): return os.path.splitext(p)[0]
edges = {}
for f in files:
    u = unit(f)
    edges.setdefault(u, set())
    for line in open(os.path.join(src, f), errors='replace'):
        m = inc_re.match(line)
        if not m: continue
        t = m.group(1)
        if t not in allfiles:
            # same-dir include
            cand = os.path.normpath(os.path.join(os.path.dirname(f), t))
            if cand in allfiles: t = cand
            else: continue
        v = unit(t)
        if v != u: edges[u].add(v)
# Strongly connected components (Tarjan): each of more than one unit is a cycle.
sys.setrecursionlimit(10000)
index = {}; low = {}; stack = []; on = set(); sccs = []; i = [0]
def sc(v):
    index[v] = low[v] = i[0]; i[0] += 1; stack.append(v); on.add(v)
    for w in edges.get(v, ()):
        if w not in index: sc(w); low[v] = min(low[v], low[w])
        elif w in on: low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        c = []
        while True:
            w = stack.pop(); on.discard(w); c.append(w)
            if w == v: break
        if len(c) > 1: sccs.append(sorted(c))
for v in list(edges):
    if v not in index: sc(v)
def layer(u):
    top = u.split('/')[0]
    if top in ('models',): return 0
    if top == 'shared':
        sub = u.split('/')[1] if '/' in u else ''
        if u == 'shared/config/setup_services': return 5  # the composition root
        return {'utils': 0, 'theme': 0, 'navigation': 0, 'config': 0, 'widgets': 4}.get(sub, 0)
    if top in ('logger_setup',): return 0
    if top == 'repositories': return 1
    if top == 'platform': return 1
    if top == 'blocs': return 2
    if top == 'player': return 3
    if top == 'views': return 4
    if top == 'main': return 5
    return 0
up = [(u, v) for u in edges for v in edges[u] if layer(v) > layer(u)]
print('units:', len(edges), 'edges:', sum(len(s) for s in edges.values()))
print('cycles:', len(sccs))
for c in sccs: print('  cycle:', ' <-> '.join(c))
print('upward includes:', len(up))
for u, v in sorted(up): print('  ', u, '->', v)
