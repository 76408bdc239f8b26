#!/usr/bin/env python3
"""Draws the pictures of a bench/nesting run from its saved results (JSON):

  PREFIX-density.png  density over time, one panel per instance: the best
                      density so far from the progress lines zel-nest prints
                      on stderr, for each timed run, with the constructive
                      result and the record density
  PREFIX-record.png   the share of the record density per instance, one bar
                      per budget (the constructions, each timed run)

  bench/plots.py RESULTS.json [--prefix PREFIX]

PREFIX defaults to RESULTS.json without its extension. Needs matplotlib
(Debian python3-matplotlib).

The results file, as bench/nesting writes it:
  {"time": 60, "seed": 1, "jobs": 1, "commit": "abc1234", "date": "2027-01-01",
   "modes": ["constructive", "1 thread", "4 threads"],
   "instances": {"albano": {"pieces": 24, "record": 0.8982,
                            "runs": {"1 thread": {"density": 0.85, "time": 60.1,
                                                  "budget": 60, "threads": 1,
                                                  "progress": [[1.0, 10561.0, 0.8243], ...]},
                                     ...}}, ...}}
progress entries are [seconds, strip length, density].
"""
import argparse
import json
import math
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

COLOURS = ["#7f7f7f", "#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"]


def caption(results):
    jobs = results.get("jobs", 1)
    return (f"bench/nesting --time {results['time']:g} --seed {results['seed']}"
            f"{' --jobs ' + str(jobs) if jobs != 1 else ''}, {results.get('date', '')}, "
            f"commit {results.get('commit', 'unknown')}")


def label(mode, run):
    budget = run.get("budget")
    return f"{mode}, {budget:g} s" if budget else mode


def draw_density(results, path):
    names = sorted(results["instances"])
    cols = min(4, len(names)) or 1
    rows = math.ceil(len(names) / cols)
    height = 3.0 * rows + 1.0  # an inch for the title and the legend
    fig, axes = plt.subplots(rows, cols, figsize=(4.2 * cols, height), squeeze=False)
    handles = {}
    for ax, name in zip(axes.flat, names):
        inst = results["instances"][name]
        record = 100 * inst["record"]
        ax.axhline(record, color="black", linestyle="--", linewidth=0.8)
        handles["record"] = ax.lines[-1]
        end = 0.0
        for i, mode in enumerate(results["modes"]):
            run = inst["runs"].get(mode)
            if run is None:
                continue
            colour = COLOURS[i % len(COLOURS)]
            progress = run.get("progress") or []
            if progress:
                # The best so far, from the first report to the end of the
                # run (the final density, which may come after the last
                # report).
                t = [p[0] for p in progress] + [max(run["time"], progress[-1][0])]
                d = [100 * p[2] for p in progress] + [100 * run["density"]]
                (line,) = ax.step(t, d, where="post", color=colour, linewidth=1.4)
                handles[label(mode, run)] = line
                end = max(end, t[-1])
            else:
                (dot,) = ax.plot([run["time"]], [100 * run["density"]], "o", color=colour, markersize=5)
                handles[label(mode, run)] = dot
        ax.set_title(f"{name} ({inst['pieces']} pieces)", fontsize=10)
        ax.set_xlim(0, end * 1.02 if end else None)
        ax.grid(True, linewidth=0.3)
        ax.tick_params(labelsize=8)
    for ax in axes.flat[len(names):]:
        ax.axis("off")
    for ax in axes[:, 0]:
        ax.set_ylabel("density %", fontsize=9)
    for ax in axes[-1, :]:
        ax.set_xlabel("seconds", fontsize=9)
    fig.suptitle("zel-nest: best density over time (record dashed)\n" + caption(results), fontsize=11)
    fig.legend(list(handles.values()), list(handles.keys()), loc="upper center", fontsize=9,
               ncol=len(handles), bbox_to_anchor=(0.5, 1 - 0.62 / height), frameon=False)
    fig.tight_layout()
    fig.subplots_adjust(top=1 - 1.15 / height)
    fig.savefig(path, dpi=90)
    plt.close(fig)


def draw_record(results, path):
    names = sorted(results["instances"])
    modes = [m for m in results["modes"] if any(m in results["instances"][n]["runs"] for n in names)]
    shares = {m: [] for m in modes}
    for n in names:
        inst = results["instances"][n]
        for m in modes:
            run = inst["runs"].get(m)
            shares[m].append(100 * run["density"] / inst["record"] if run else float("nan"))
    groups = names + ["mean"]
    width = 0.8 / len(modes)
    fig, ax = plt.subplots(figsize=(1.0 * len(groups) + 4, 4.6))
    for i, m in enumerate(modes):
        values = shares[m] + [sum(v for v in shares[m] if v == v) / max(1, sum(v == v for v in shares[m]))]
        x = [g + (i - (len(modes) - 1) / 2) * width for g in range(len(groups))]
        run = next(results["instances"][n]["runs"][m] for n in names if m in results["instances"][n]["runs"])
        ax.bar(x, values, width, color=COLOURS[i % len(COLOURS)], label=label(m, run))
    for goal in (90, 95):
        ax.axhline(goal, color="black", linestyle=":", linewidth=0.8)
        ax.text(-0.55, goal, f"{goal} %", va="bottom", ha="left", fontsize=8)
    low = min(v for m in modes for v in shares[m] if v == v)
    ax.set_ylim(max(0, 10 * math.floor(low / 10) - 5), 102)
    ax.set_xticks(range(len(groups)))
    ax.set_xticklabels(groups, rotation=30, ha="right", fontsize=9)
    ax.set_ylabel("% of the record density")
    ax.grid(True, axis="y", linewidth=0.3)
    ax.legend(fontsize=9, loc="upper left", bbox_to_anchor=(1.01, 1.0))
    ax.set_title("zel-nest: share of the record density per instance and budget\n" + caption(results), fontsize=11)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def draw(results_path, prefix=None):
    """Writes PREFIX-density.png and PREFIX-record.png; returns their paths."""
    with open(results_path) as f:
        results = json.load(f)
    prefix = prefix or os.path.splitext(results_path)[0]
    paths = (prefix + "-density.png", prefix + "-record.png")
    draw_density(results, paths[0])
    draw_record(results, paths[1])
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results")
    parser.add_argument("--prefix", default=None)
    opts = parser.parse_args()
    for path in draw(opts.results, opts.prefix):
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
