#!/usr/bin/env python3
"""Python-side cost of the zel module, against the C++ library in the same run.

  bench/python/bench.py [--build build/python] [--side 4096] [--repeat 7]

1. Per-call overhead of trivial bindings (Cell.val, Cellmap.rows, getCell),
   next to a Python method call that does nothing, as a baseline.
2. getFitCells(31, 31) and explodeCellmapIntoConnectedLoops on a side x side
   sheet (random rectangles on 30 % of the cells) from Python, and the same
   calls on the same grid from C++ (zel_python_reference, Google Benchmark,
   same library build), taking turns; the ratio is Python / C++ of the
   fastest calls.

Build first: cmake --workflow --preset python (builds the module and, when
Google Benchmark is installed, the reference program).
"""
import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

ROOT = pathlib.Path(__file__).resolve().parents[2]


def times_ms(call, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append((time.perf_counter() - start) * 1e3)
    return times


def cpp_times_ms(reference, raw, repeat):
    out = subprocess.run([str(reference), str(raw), f"--benchmark_repetitions={repeat}",
                          "--benchmark_min_time=0", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            found.setdefault(b["run_name"], []).append(b["real_time"])
    return found


def per_call_ns(stmt, env, number=200_000):
    best = min(timeit.repeat(stmt, globals=env, number=number, repeat=5))
    return best / number * 1e9


def sheet(np, zel, side):
    rng = np.random.default_rng(2024)
    cells = np.zeros((side, side), np.uint64)
    while np.count_nonzero(cells) < 0.3 * cells.size:
        h, w = rng.integers(4, side // 16, 2)
        r, c = rng.integers(0, side - h), rng.integers(0, side - w)
        cells[r:r + h, c:c + w] = rng.integers(1, 64)
    return cells


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=str(ROOT / "build" / "python"))
    ap.add_argument("--side", type=int, default=4096)
    ap.add_argument("--repeat", type=int, default=7)
    args = ap.parse_args()
    build = pathlib.Path(args.build)
    sys.path.insert(0, str(build / "python" / "module"))
    import numpy as np
    import zel

    res = zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default)
    small = zel.Cellmap(res, 8, 8, 1)

    class Plain:
        def rows(self):
            return 8

    env = {"g": small, "c": zel.Cell(5), "p": Plain()}
    print("per call (best of 5, ns)")
    base = per_call_ns("p.rows()", env)
    print(f"  {'python method baseline':28s} {base:7.0f}")
    for stmt in ("c.val()", "g.rows()", "g.getCell(3, 4)", "g.getCell(3, 4).val()"):
        ns = per_call_ns(stmt, env)
        print(f"  {stmt:28s} {ns:7.0f}   {ns / base:4.1f}x baseline")

    cells = sheet(np, zel, args.side)
    grid = zel.Cellmap(res, cells)
    rows = [
        ("getFitCells", lambda: grid.getFitCells(31, 31)),
        ("explodeCellmapIntoConnectedLoops", lambda: zel.CellmapUtils.explodeCellmapIntoConnectedLoops(grid, None)),
        ("  the same, runner=4 threads", lambda: zel.CellmapUtils.explodeCellmapIntoConnectedLoops(grid, None, 4)),
    ]
    # The two sides take turns, so a busy machine slows both alike; the
    # minimum is the figure least disturbed by other load.
    python_ms = {name: [] for name, _ in rows}
    reference = build / "bench" / "python" / "zel_python_reference"
    cpp_ms = {}
    with tempfile.TemporaryDirectory() as tmp:
        raw = pathlib.Path(tmp) / "grid.u64"
        with raw.open("wb") as f:
            np.array(cells.shape, np.uint64).tofile(f)
            cells.tofile(f)
        for _ in range(3):
            for name, call in rows:
                python_ms[name] += times_ms(call, args.repeat)
            if reference.exists():
                for name, times in cpp_times_ms(reference, raw, args.repeat).items():
                    cpp_ms.setdefault(name, []).extend(times)
    print(f"\n{args.side} x {args.side} sheet, 3 alternating rounds of {args.repeat} calls (ms)")
    print(f"  {'operation':34s} {'python min':>10s} {'c++ min':>8s} {'ratio':>6s}   {'python med':>10s} {'c++ med':>8s}")
    for name, _ in rows:
        py_min, py_med = min(python_ms[name]), statistics.median(python_ms[name])
        if name in cpp_ms:
            c_min, c_med = min(cpp_ms[name]), statistics.median(cpp_ms[name])
            print(f"  {name:34s} {py_min:10.2f} {c_min:8.2f} {py_min / c_min:6.3f}   {py_med:10.2f} {c_med:8.2f}")
        else:
            print(f"  {name:34s} {py_min:10.2f} {'-':>8s} {'-':>6s}   {py_med:10.2f}")
    if not cpp_ms:
        print(f"  (no C++ reference at {reference}: install libbenchmark-dev and rebuild)")

if __name__ == "__main__":
    main()
