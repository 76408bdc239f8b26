#!/usr/bin/env python3
"""Turns the JSON of one zel_bench run into the table of bench/run: each
operation's median time as a ratio to the memcpy of a grid of the same size
measured in the same run, its target, and its growth from the smaller to the
larger grid."""

import argparse
import json
import re
import sys
from collections import OrderedDict

BASELINES = ("memcpy", "read", "restore", "alloc_copy")

# Targets as ratios to memcpy of the same grid, by operation name prefix.
TARGETS = [
    (re.compile(r"^(mirror_|invert$|runMask$|selectMask$|padd_|slice$|trim$|getFitCells_|fillConvex|isolateEdge)"), 3.0),
    (re.compile(r"^(rotate90$|transpose$)"), 4.0),
    (re.compile(r"^explodeCellmapIntoConnectedLoops$"), 8.0),
]

# Growth that the algorithm itself prescribes, as a power of the cell ratio:
# the section search tries cols / 4 shifts over all cells, so on strips of a
# fixed aspect it grows with cells^1.5.
GROWTH_EXPONENT = {"findUniqueSectionHZ": 1.5}
GROWTH_SLACK = 1.25  # a 16x larger grid may cost up to 20x

# Operations whose interface hands back a new grid (or rebuilds the grid at a
# new size). Their floor is alloc_copy, not memcpy: a fresh grid of 128 MiB
# comes from the kernel page by page, while one of 8 MiB is usually served
# from memory the allocator already holds, so alloc_copy itself grows far
# faster than the cell count between the two sides.
FRESH = re.compile(r"^(rasterise|padd_|trim$|reSize_|rotate90$|rotate_|transpose$|slice$|getFitCells_|mergeCellmaps_|"
                   r"explodeCellmapIntoConnectedLoops$|diff_|reduce_|isHZSymmetric$|isVLSymmetric$|isSymmetric$)")


def clean_name(name):
    parts = [p for p in name.split("/") if p != "real_time" and ":" not in p]
    return "/".join(parts)


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = OrderedDict()
    errors = OrderedDict()
    for b in data["benchmarks"]:
        name = clean_name(b.get("run_name", b["name"]))
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        runs[name] = {
            "ms": b["real_time"] * scale,
            "cells": int(round(b.get("cells", 0))),
            "net": bool(round(b.get("net", 0))),
        }
    return data.get("context", {}), runs, errors


def target_of(op):
    for pattern, limit in TARGETS:
        if pattern.search(op):
            return limit
    return None


def floor_growth(floor, small_cells, large_cells):
    small, large = floor.get(small_cells), floor.get(large_cells)
    return large / small if small and large else 0.0


def build(runs):
    base = {kind: {} for kind in BASELINES}
    ops = []
    for name, r in runs.items():
        head = name.split("/")[0]
        if head in BASELINES:
            base[head][r["cells"]] = r["ms"]
        else:
            ops.append((name, r))

    rows = []
    for name, r in ops:
        op, _, rest = name.partition("/")
        inp, _, side = rest.rpartition("/")
        ms = r["ms"]
        if r["net"]:
            restore = base["restore"].get(r["cells"])
            ms = ms - restore if restore is not None else float("nan")
        def over(kind):
            floor = base[kind].get(r["cells"])
            return ms / floor if floor else float("nan")
        rows.append({"name": name, "op": op, "input": inp, "side": side, "cells": r["cells"], "ms": ms,
                     "ratio": over("memcpy"), "read_ratio": over("read"), "alloc_ratio": over("alloc_copy"),
                     "target": target_of(op), "net": r["net"]})

    # Growth: the same operation and input on the next larger grid.
    groups = OrderedDict()
    for row in rows:
        row["growth"] = row["growth_limit"] = None
        groups.setdefault((row["op"], row["input"]), []).append(row)
    for (op, _), group in groups.items():
        group = sorted(group, key=lambda g: g["cells"])
        for small, large in zip(group, group[1:]):
            if small["cells"] <= 0 or not small["ms"] > 0:
                continue
            cell_ratio = large["cells"] / small["cells"]
            large["growth"] = large["ms"] / small["ms"]
            # Where the floor itself grows faster than the cell count (caches
            # at the smaller size, page faults at the larger), the limit
            # grows with it: the check is after the operation's own growth.
            # An operation in place on one grid moves bytes like the read
            # pass (one 8 MiB grid stays in the last-level cache, where
            # memcpy's two do not), so both of those floors apply to it.
            floors = ("alloc_copy",) if FRESH.search(op) else ("memcpy", "read")
            excess = [floor_growth(base[f], small["cells"], large["cells"]) / cell_ratio for f in floors]
            large["growth_limit"] = (GROWTH_SLACK * cell_ratio ** GROWTH_EXPONENT.get(op, 1.0) *
                                     max([1.0] + excess))
    return base, rows


def verdict(row):
    misses = []
    if row["target"] is not None and not (row["ratio"] <= row["target"]):
        misses.append("ratio")
    if row["growth"] is not None and not (row["growth"] <= row["growth_limit"]):
        misses.append("growth")
    return "MISS " + "+".join(misses) if misses else "ok"


def fmt(x, layout):
    return "-" if x is None or x != x else format(x, layout)


def render(context, base, rows, errors, markdown):
    out = []
    sides = sorted(base["memcpy"])
    if markdown:
        out.append("| grid | cells | memcpy ms | GB/s | read ms | restore ms | alloc_copy ms |")
        out.append("|---|---:|---:|---:|---:|---:|---:|")
    else:
        out.append("Baselines (median wall time)")
        out.append(f"{'grid':>10} {'cells':>10} {'memcpy ms':>10} {'GB/s':>6} {'read ms':>8} {'restore ms':>10} {'alloc_copy ms':>13}")
    for cells in sides:
        side = int(round(cells ** 0.5))
        m = base["memcpy"][cells]
        gbs = cells * 8 / (m * 1e-3) / 1e9 if m else float("nan")
        vals = [f"{side}x{side}", str(cells), fmt(m, ".3f"), fmt(gbs, ".1f"), fmt(base["read"].get(cells), ".3f"),
                fmt(base["restore"].get(cells), ".3f"), fmt(base["alloc_copy"].get(cells), ".3f")]
        if markdown:
            out.append("| " + " | ".join(vals) + " |")
        else:
            out.append(f"{vals[0]:>10} {vals[1]:>10} {vals[2]:>10} {vals[3]:>6} {vals[4]:>8} {vals[5]:>10} {vals[6]:>13}")
    out.append("")

    width = max(len(r["name"]) for r in rows) if rows else 10
    if markdown:
        out.append("| operation / input / side | median ms | x memcpy | x read | x alloc_copy | target | growth (limit) | verdict |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---|")
    else:
        out.append("Operations (median wall time; x memcpy, x read, x alloc = ratio to that baseline on a grid of the same")
        out.append("cell count; * = loop restores its input, restore time subtracted; growth = time / time of the same")
        out.append("operation and input on the next smaller grid; its limit is 1.25 x the cell ratio, times the floor's own")
        out.append("growth beyond the cell ratio: the larger of memcpy's and read's, or alloc_copy's for operations that")
        out.append("build a new grid)")
        out.append(f"{'operation/input/side':<{width}} {'median ms':>10} {'x memcpy':>9} {'x read':>7} {'x alloc':>7} "
                   f"{'target':>6} {'growth (limit)':>15}  verdict")
    misses = 0
    for r in rows:
        v = verdict(r)
        misses += v != "ok"
        name = r["name"] + ("*" if r["net"] else "")
        target = "-" if r["target"] is None else f"{r['target']:g}x"
        growth = "-" if r["growth"] is None else f"{r['growth']:.1f} ({r['growth_limit']:.0f})"
        if markdown:
            out.append(f"| {name} | {fmt(r['ms'], '.3f')} | {fmt(r['ratio'], '.2f')} | {fmt(r['read_ratio'], '.2f')} | "
                       f"{fmt(r['alloc_ratio'], '.2f')} | {target} | {growth} | {v} |")
        else:
            out.append(f"{name:<{width}} {fmt(r['ms'], '10.3f')} {fmt(r['ratio'], '9.2f')} {fmt(r['read_ratio'], '7.2f')} "
                       f"{fmt(r['alloc_ratio'], '7.2f')} {target:>6} {growth:>15}  {v}")
    out.append("")
    out.append(f"{len(rows)} operations measured, {misses} outside their target or growth limit.")
    for name, message in errors.items():
        out.append(f"FAILED {name}: {message}")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("json")
    ap.add_argument("--markdown", action="store_true", help="print Markdown tables (for RESULTS.md)")
    args = ap.parse_args()
    context, runs, errors = load(args.json)
    base, rows = build(runs)
    if not base["memcpy"]:
        sys.exit("no memcpy baseline in " + args.json)
    print(render(context, base, rows, errors, args.markdown))
    # A benchmark that reported an error measured nothing: bench/run fails.
    if errors:
        sys.exit(1)


if __name__ == "__main__":
    main()
