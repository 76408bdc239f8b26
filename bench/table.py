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
    repetitions = {}
    for b in data["benchmarks"]:
        name = clean_name(b.get("run_name", b["name"]))
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        if b.get("run_type") == "iteration":
            repetitions.setdefault(name, []).append(b["real_time"] * scale)
            continue
        if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
            continue
        runs[name] = {
            "ms": b["real_time"] * scale,
            "cells": int(round(b.get("cells", 0))),
            "net": bool(round(b.get("net", 0))),
        }
    for name, r in runs.items():
        times = repetitions.get(name, [])
        r["spread"] = (max(times) - min(times)) / r["ms"] if len(times) > 1 and r["ms"] > 0 else float("nan")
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
    base["memcpy_spread"] = {}
    ops = []
    for name, r in runs.items():
        head = name.split("/")[0]
        if head in BASELINES:
            base[head][r["cells"]] = r["ms"]
            if head == "memcpy":
                base["memcpy_spread"][r["cells"]] = r["spread"]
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
                     "target": GOAL_RATIO.get(name, target_of(op)), "net": r["net"], "spread": r["spread"]})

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
        out.append("| grid | cells | memcpy ms | memcpy spread | GB/s | read ms | restore ms | alloc_copy ms |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---:|")
    else:
        out.append("Baselines (median wall time)")
        out.append(f"{'grid':>10} {'cells':>10} {'memcpy ms':>10} {'spread':>6} {'GB/s':>6} {'read ms':>8} {'restore ms':>10} {'alloc_copy ms':>13}")
    for cells in sides:
        side = int(round(cells ** 0.5))
        m = base["memcpy"][cells]
        gbs = cells * 8 / (m * 1e-3) / 1e9 if m else float("nan")
        spread = base["memcpy_spread"].get(cells, float("nan")) * 100
        vals = [f"{side}x{side}", str(cells), fmt(m, ".3f"), fmt(spread, ".0f") + " %", fmt(gbs, ".1f"), fmt(base["read"].get(cells), ".3f"),
                fmt(base["restore"].get(cells), ".3f"), fmt(base["alloc_copy"].get(cells), ".3f")]
        if markdown:
            out.append("| " + " | ".join(vals) + " |")
        else:
            out.append(f"{vals[0]:>10} {vals[1]:>10} {vals[2]:>10} {vals[3]:>6} {vals[4]:>6} {vals[5]:>8} {vals[6]:>10} {vals[7]:>13}")
    out.append("")

    width = max(len(r["name"]) for r in rows) if rows else 10
    if markdown:
        out.append("| operation / input / side | median ms | spread | x memcpy | x read | x alloc_copy | target | growth (limit) | verdict |")
        out.append("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    else:
        out.append("Operations (median wall time; x memcpy, x read, x alloc = ratio to that baseline on a grid of the same")
        out.append("cell count; * = loop restores its input, restore time subtracted; growth = time / time of the same")
        out.append("operation and input on the next smaller grid; its limit is 1.25 x the cell ratio, times the floor's own")
        out.append("growth beyond the cell ratio: the larger of memcpy's and read's, or alloc_copy's for operations that")
        out.append("build a new grid)")
        out.append(f"{'operation/input/side':<{width}} {'median ms':>10} {'spread':>6} {'x memcpy':>9} {'x read':>7} {'x alloc':>7} "
                   f"{'target':>6} {'growth (limit)':>15}  verdict")
    misses = 0
    for r in rows:
        v = verdict(r)
        misses += v != "ok"
        name = r["name"] + ("*" if r["net"] else "")
        target = "-" if r["target"] is None else f"{r['target']:g}x"
        growth = "-" if r["growth"] is None else f"{r['growth']:.1f} ({r['growth_limit']:.0f})"
        if markdown:
            out.append(f"| {name} | {fmt(r['ms'], '.3f')} | {fmt(r['spread'] * 100, '.0f')} % | {fmt(r['ratio'], '.2f')} | {fmt(r['read_ratio'], '.2f')} | "
                       f"{fmt(r['alloc_ratio'], '.2f')} | {target} | {growth} | {v} |")
        else:
            out.append(f"{name:<{width}} {fmt(r['ms'], '10.3f')} {fmt(r['spread'] * 100, '5.0f')}% {fmt(r['ratio'], '9.2f')} {fmt(r['read_ratio'], '7.2f')} "
                       f"{fmt(r['alloc_ratio'], '7.2f')} {target:>6} {growth:>15}  {v}")
    out.append("")
    out.append(f"{len(rows)} operations measured, {misses} outside their target or growth limit.")
    for name, message in errors.items():
        out.append(f"FAILED {name}: {message}")
    return "\n".join(out)


# The goals at 4096 x 4096: (row label, zel row, goal as x memcpy or None,
# peer row, how many times the peer's time zel may take, or None).
GOALS = [
    ("padd 8", "padd_8/random30/4096", 1.2, "cv_copyMakeBorder_8/random30/4096", None),
    ("slice", "slice/random30/4096", 1.5, "cv_roi_copyTo/random30/4096", None),
    ("trim (blob sheet)", "trim/random30/4096", 1.5, None, None),
    ("transpose to a new grid", "transpose/random30/4096", 3.1, "cv_transpose/random30/4096", 1.0),
    ("getFitCells 15 x 15", "getFitCells_15x15/random30/4096", 1.5, "cv_erode_1x15_15x1/random30/4096", None),
    ("rotate 30 degrees", "rotate_30deg/random30/4096", 6.7, "cv_warpAffine_30deg/random30/4096", 1.0),
    ("selectMask, noise 0.3", "selectMask/noise30/4096", 1.0, "naive_selectMask/noise30/4096", None),
    ("selectOnlyIfMask, noise 0.3", "selectOnlyIfMask/noise30/4096", 1.0, "naive_selectMask/noise30/4096", None),
    ("mirror columns", "mirror_cols/random30/4096", 1.2, "cv_flip_cols/random30/4096", None),
    ("labelling, noise p = 0.3", "explodeCellmapIntoConnectedLoops/noise30/4096", None,
     "cv_connectedComponents/noise30/4096", 1.0),
    ("labelling, noise p = 0.6", "explodeCellmapIntoConnectedLoops/noise60/4096", None,
     "cv_connectedComponents/noise60/4096", 1.0),
    ("labelling, sheet of large parts", "explodeCellmapIntoConnectedLoops/sparse/4096", None,
     "cv_connectedComponents/sparse/4096", 1.0),
    ("diff 3 x 3 (named operations)", "diff_3x3_named/random30/4096", 1.3, "cv_dilate_3x3/random30/4096", None),
    ("reduce 3 x 3 (named operations)", "reduce_3x3_named/random30/4096", 1.3, "cv_dilate_3x3/random30/4096", None),
    ("labelling 4 threads, noise 0.3", "explodeCellmapIntoConnectedLoops_threads4/noise30/4096", None,
     "cv_connectedComponents_threads4/noise30/4096", 1.0),
    ("labelling 4 threads, noise 0.6", "explodeCellmapIntoConnectedLoops_threads4/noise60/4096", None,
     "cv_connectedComponents_threads4/noise60/4096", 1.0),
    ("labelling 4 threads, large parts", "explodeCellmapIntoConnectedLoops_threads4/sparse/4096", None,
     "cv_connectedComponents_threads4/sparse/4096", 1.0),
    ("diff 3 x 3, 4 threads", "diff_3x3_named_threads4/random30/4096", None, "cv_dilate_3x3_threads4/random30/4096",
     3.0),
]

# The rows with a goal as x memcpy take it as their target in the main table.
GOAL_RATIO = {name: goal for _, name, goal, _, _ in GOALS if goal is not None}


def render_goals(rows, markdown):
    by_name = {r["name"]: r for r in rows}
    out = ["", "Goals at 4096 x 4096 (x memcpy and x alloc_copy of the same run; peer = OpenCV or the plain loop)"]
    if markdown:
        out.append("| operation | goal | zel ms | zel x memcpy | zel x alloc_copy | spread | peer | peer ms | "
                   "peer x memcpy | verdict |")
        out.append("|---|---|---:|---:|---:|---:|---|---:|---:|---|")
    for label, name, goal, peer, times in GOALS:
        r = by_name.get(name)
        if r is None:
            continue
        p = by_name.get(peer) if peer else None
        misses, goal_text = [], []
        if goal is not None:
            goal_text.append(f"<= {goal:g}x")
            if not r["ratio"] <= goal:
                misses.append("ratio")
        if times is not None:
            goal_text.append("faster than the peer" if times == 1.0 else f"within {times:g}x of the peer")
            if p is None:
                misses.append("no peer measured")
            elif not r["ms"] <= times * p["ms"]:
                misses.append("peer")
        verdict = "MISS " + "+".join(misses) if misses else "ok"
        peer_name = peer.split("/")[0] if peer else "-"
        vals = [label, ", ".join(goal_text) or "-", fmt(r["ms"], ".1f"), fmt(r["ratio"], ".2f"),
                fmt(r["alloc_ratio"], ".2f"), fmt(r["spread"] * 100, ".0f") + " %", peer_name if p else "-", fmt(p["ms"] if p else None, ".1f"),
                fmt(p["ratio"] if p else None, ".2f"), verdict]
        if markdown:
            out.append("| " + " | ".join(vals) + " |")
        else:
            out.append(f"{vals[0]:<34} {vals[1]:<32} {vals[2]:>8} {vals[3]:>7} {vals[4]:>7} {vals[5]:>6} {vals[6]:<34} "
                       f"{vals[7]:>8} {vals[8]:>7}  {vals[9]}")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("json", nargs="+", help="runs of zel_bench; a file named threads4.json holds the threaded rows")
    ap.add_argument("--markdown", action="store_true", help="print Markdown tables (for RESULTS.md)")
    args = ap.parse_args()
    all_rows, errors, first_base = [], OrderedDict(), None
    for path in args.json:
        context, runs, errs = load(path)
        threaded = path.endswith("threads4.json")
        # Each run against its own baselines; the threaded rows only from the
        # run that gave them their cores.
        runs = OrderedDict((n, r) for n, r in runs.items()
                           if n.split("/")[0] in BASELINES or (("_threads4" in n) == threaded))
        base, rows = build(runs)
        if not base["memcpy"]:
            sys.exit("no memcpy baseline in " + path)
        first_base = first_base or base
        all_rows += rows
        errors.update(errs)
    print(render(context, first_base, all_rows, errors, args.markdown))
    print(render_goals(all_rows, args.markdown))
    # A benchmark that reported an error measured nothing: bench/run fails.
    if errors:
        sys.exit(1)


if __name__ == "__main__":
    main()
