#!/usr/bin/env python3
"""Runs zel_geometry_bench (built by `cmake --workflow --preset bench`) and
prints each row's median time with its ratio to the reference rows of the
same run: the polygon rasteriser against the point rasteriser on the same
outline, the packed fit map against getFitCells and against fitsAt at every
place, one exact check against the cell-by-cell one, and firstFit against
getFitCells with confirmation and against the naive scan.

    bench/geometry.py [--quick] [--markdown] [--binary PATH]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHEETS = {"0": "strip", "1": "random 30 %"}
DIRECTIONS = {"0": "column by column", "1": "row by row"}

# (row, [(reference, goal or None)], description)
def rows():
    out = []
    for n in ("256", "1024"):
        out.append((f"rasterPolygon/{n}", [(f"rasterPoints/{n}", None)],
                    f"rasterisePolygon, 512-point star over {n} cells, vs points every half cell of its outline"))
    for s in ("0", "1"):
        for p in ("16", "64", "256"):
            goal = 2.0 if p in ("16", "64") else 8.0
            refs = [(f"getFitCells/{p}/{s}", goal)]
            if s == "0" and p in ("16", "64"):
                refs.append((f"fitsAtEveryPlace/{p}/{s}", None))
            out.append((f"fitMap/{p}/{s}", refs, f"fitMap, {p}-cell irregular part, 512 x 2048 {SHEETS[s]}"))
    for op in ("fitsAtOne", "overlapOne"):
        out.append((op, [("cellByCellOne", None)], f"{op[:-3]} of a 60-cell part at one free place"))
    for d in ("0", "1"):
        out.append((f"firstFit/{d}", [(f"fitCellsAndConfirm/{d}/0", None), (f"fitCellsAndConfirm/{d}/1", None),
                                      (f"naiveFirstFit/{d}", None)],
                    f"firstFit, 60-cell part, 512 x 2048 strip, {DIRECTIONS[d]} (goal < 1 ms)"))
    return out


def medians(path):
    with open(path) as f:
        data = json.load(f)
    times = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") not in (None, "median"):
            continue
        name = "/".join(p for p in b["run_name"].split("/") if ":" not in p and p != "real_time")
        if b.get("aggregate_name") == "median" or name not in times:
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            times[name] = b["real_time"] * scale
    return times


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--markdown", action="store_true")
    ap.add_argument("--binary", default=os.path.join(ROOT, "build/bench/bench/zel_geometry_bench"))
    args = ap.parse_args()
    if not os.path.exists(args.binary):
        sys.exit(f"{args.binary} is missing: run cmake --workflow --preset bench first")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "geometry.json")
        cmd = [args.binary, "--benchmark_repetitions=" + ("3" if args.quick else "5"),
               "--benchmark_min_time=" + ("0.02" if args.quick else "0.1"),
               "--benchmark_out=" + out, "--benchmark_out_format=json"]
        if shutil.which("taskset"):
            cmd = ["taskset", "-c", str(os.cpu_count() - 1)] + cmd
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        t = medians(out)
    head = ("row", "ms", "ratio to reference (goal)", "what")
    table = []
    for name, refs, what in rows():
        if name not in t:
            continue
        ratios = []
        for ref, goal in refs:
            if ref in t:
                r = t[name] / t[ref]
                mark = "" if goal is None else (f" (<= {goal:g}: ok)" if r <= goal else f" (<= {goal:g}: MISSED)")
                ratios.append(f"{r:.3g} x {ref}{mark}")
        table.append((name, f"{t[name]:.4g}", "; ".join(ratios), what))
    for ref in sorted({r for _, refs, _ in rows() for r, _ in refs}):
        if ref in t:
            table.append((ref, f"{t[ref]:.4g}", "reference", ""))
    if args.markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for row in table:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(r[i]) for r in table + [head]) for i in range(3)]
        for row in [head] + table:
            print("  ".join(row[i].ljust(widths[i]) for i in range(3)) + "  " + row[3])


if __name__ == "__main__":
    main()
