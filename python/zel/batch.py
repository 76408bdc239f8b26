"""Many nests at once on a Dask distributed cluster: one zel.nest per instance
and seed.

    python3 -m zel.batch INSTANCES... --time T --seeds 1-10 --out DIR [--scheduler ADDRESS]

INSTANCES are JSON files or the names of the instances that come with zel
(zel.data.names()). Without --scheduler the jobs run on a local cluster of
one worker process per core (--workers to choose). The solutions and their
pictures go into DIR as INSTANCE-seedN.json and INSTANCE-seedN.svg; a table
row is printed as each job finishes (a failed job says why, and the others
go on), with a progress line on stderr. Run again with the same DIR, jobs
whose solution is there already are not run again. With --iterations each
solution is the one zel.nest gives on one machine with the same seed and
threads. Exit status: 0 when every job has a solution, 1 when one failed, 2
for bad arguments or a scheduler that does not answer, 130 after Ctrl-C.

The workers need zel importable (installed with pip, or on PYTHONPATH); the
client reads the instance files and writes DIR, so only it needs them.
"""
import argparse
import json
import math
import os
import pathlib
import sys
import time

import zel

#: How the table's columns are laid out: (title, width).
COLUMNS = (("instance", 12), ("seed", 6), ("density", 9), ("% record", 9), ("time s", 8), ("worker", 0))
#: Most characters of a failed job's reason in its row.
REASON_WIDTH = 160
#: Seconds to wait for a --scheduler to answer.
CONNECT_SECONDS = 20


# ---- the job, run on a worker -------------------------------------------------

def run_job(instance, seed, options):
    """One nest on a worker: instance is the benchmark dict, options zel.nest's
    keyword arguments. Returns {"solution", "svg", "seconds", "worker"}; an
    exception (a NestInputError for a bad instance) reaches the client."""
    started = time.perf_counter()
    solution = zel.nest(instance, seed=seed, **options)
    seconds = time.perf_counter() - started
    return {"solution": solution, "svg": zel._zel._solution_svg(instance, solution),
            "seconds": seconds, "worker": _worker_name()}


def _worker_name():
    try:
        from distributed import get_worker
        return get_worker().address
    except (ImportError, ValueError):
        return "local"


# ---- the jobs, planned and written on the client ------------------------------

class Job:
    """One (instance, seed) pair with the files its results go to."""

    def __init__(self, name, source, seed, out):
        self.name, self.source, self.seed = name, source, seed
        self.solution_path = out / f"{name}-seed{seed}.json"
        self.picture_path = out / f"{name}-seed{seed}.svg"

    def finished_before(self):
        """The solution a previous run left in DIR, or None."""
        try:
            return json.loads(self.solution_path.read_text(encoding="utf-8"))
        except (OSError, ValueError):
            return None

    def write(self, result):
        """The solution and its picture, each written whole or not at all."""
        _write_whole(self.picture_path, result["svg"])
        _write_whole(self.solution_path, json.dumps(result["solution"], indent=1) + "\n")


def _write_whole(path, text):
    temporary = path.with_name(f".{path.name}.{os.getpid()}.tmp")
    temporary.write_text(text, encoding="utf-8")
    os.replace(temporary, path)


def seeds_from(text):
    """Seeds from "1-10", "3" or "1,4,7-9" (each from 0 to 2**64 - 1)."""
    seeds = []
    for part in text.split(","):
        low, dash, high = part.strip().partition("-")
        try:
            first, last = int(low), int(high if dash else low)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a list of seeds such as 1-10 or 1,4,7") from None
        if not 0 <= first <= last < 2 ** 64:
            raise argparse.ArgumentTypeError(f"{part!r}: seeds run from 0 to 2**64 - 1, low to high")
        seeds.extend(range(first, last + 1))
    return list(dict.fromkeys(seeds))


def seconds_from(text):
    """A finite, non-negative number of seconds."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of seconds") from None
    if not math.isfinite(value) or value < 0:
        raise argparse.ArgumentTypeError(f"{text!r}: seconds must be finite and >= 0")
    return value


def whole(least):
    """The argparse type of a whole number >= least."""
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
        if value < least:
            raise argparse.ArgumentTypeError(f"{text!r} must be at least {least}")
        return value
    return parse


def instance_source(argument):
    """(name, path) of an INSTANCES argument: a file, or the name of an
    instance that comes with zel."""
    path = pathlib.Path(argument)
    if path.suffix == ".json" or path.exists() or argument not in zel.data.names():
        return path.stem, path
    return argument, zel.data.path(argument)


def read_instance(name, path):
    """The instance dict of a file, named after it when it has no name.
    OSError or ValueError for a file that cannot be read or is not JSON."""
    instance = json.loads(path.read_text(encoding="utf-8"))
    if isinstance(instance, dict):
        instance.setdefault("name", name)
    return instance


def parser():
    """The command line of python3 -m zel.batch."""
    paragraphs = __doc__.split("\n\n")
    p = argparse.ArgumentParser(prog="python3 -m zel.batch", description=paragraphs[0],
                                epilog="\n\n".join(paragraphs[2:]), formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("instances", nargs="+", metavar="INSTANCE",
                   help="instance JSON files, or names of zel's own instances (" + ", ".join(zel.data.names()) + ")")
    p.add_argument("--time", type=seconds_from, default=10.0, help="seconds of search per job (default 10)")
    p.add_argument("--seeds", type=seeds_from, default=[1], help="seeds, such as 1-10 or 1,4,7 (default 1)")
    p.add_argument("--out", type=pathlib.Path, required=True, help="folder of the solutions and pictures")
    p.add_argument("--scheduler", help="address of a running Dask scheduler (default: a local cluster)")
    p.add_argument("--workers", type=whole(1), help="worker processes of the local cluster (default: one per core)")
    p.add_argument("--iterations", type=whole(0), default=0,
                   help="moves per search: with it a job's solution depends on its seed and --threads only")
    p.add_argument("--threads", type=whole(1), default=1, help="threads per job (default 1)")
    return p


# ---- the table --------------------------------------------------------------

def row(*cells):
    """One line of the table, cells as COLUMNS lay them out."""
    return " ".join(f"{cell:<{width}}" if width else str(cell) for cell, (_, width) in zip(cells, COLUMNS)).rstrip()


def result_row(job, solution, records, seconds="-", worker="-"):
    """The row of a job with a solution (from this run or an earlier one)."""
    density = solution.get("density", solution.get("utilisation", 0.0))
    record = records.get(job.name) if "strip_length" in solution else None
    share = f"{100.0 * density / record:.1f}" if record else "-"
    shown = seconds if isinstance(seconds, str) else f"{seconds:.1f}"
    return row(job.name, job.seed, f"{100.0 * density:.2f} %", share, shown, worker)


class Progress:
    """The line under the table: jobs done, failed and left, and the time
    since the start; rewritten in place on a terminal."""

    def __init__(self, total, stream=sys.stderr):
        self.total, self.done, self.failed = total, 0, 0
        self.stream, self.started = stream, time.monotonic()
        self.live = stream.isatty()

    def line(self):
        """The progress line's text."""
        left = self.total - self.done - self.failed
        return (f"[{self.done + self.failed}/{self.total}] {self.done} done, {self.failed} failed, "
                f"{left} to go, {time.monotonic() - self.started:.0f} s")

    def show(self):
        """Writes the progress line (in place on a terminal)."""
        self.stream.write(("\r" + self.line() + "\033[K") if self.live else self.line() + "\n")
        self.stream.flush()

    def above(self, text):
        """Prints a table row above the progress line."""
        if self.live:
            self.stream.write("\r\033[K")
            self.stream.flush()
        print(text, flush=True)
        self.show()


# ---- the run ------------------------------------------------------------------

def client_for(scheduler, workers):
    """A Dask client of the scheduler at that address, or of a local cluster
    of worker processes, one thread each, that closes with the client.
    OSError when the scheduler cannot be reached in CONNECT_SECONDS."""
    import logging

    from distributed import Client
    if scheduler:
        return Client(scheduler, timeout=CONNECT_SECONDS)
    return Client(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                  dashboard_address=None, silence_logs=logging.ERROR)


def plan(arguments, out, progress, records):
    """The jobs to run, as (job, instance dict), after printing the rows of
    those a previous run finished and of those whose instance cannot be
    read (counted in progress)."""
    sources = [instance_source(a) for a in arguments.instances]
    names = [name for name, _ in sources]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise SystemExit(f"zel.batch: two instances are called {', '.join(duplicates)}; their files would clash")
    pending = []
    for name, path in sources:
        jobs = [Job(name, path, seed, out) for seed in arguments.seeds]
        try:
            instance = read_instance(name, path)
        except (OSError, ValueError) as e:
            for job in jobs:
                progress.failed += 1
                progress.above(row(job.name, job.seed, "failed:", "", "", f"{path}: {e}"))
            continue
        for job in jobs:
            earlier = job.finished_before()
            if earlier is not None:
                progress.done += 1
                progress.above(result_row(job, earlier, records, "done", "(earlier run)"))
            else:
                pending.append((job, instance))
    return pending


def run(arguments):
    """Runs the batch the arguments describe; returns the exit status."""
    out = arguments.out
    try:
        out.mkdir(parents=True, exist_ok=True)
    except OSError as e:
        print(f"zel.batch: --out {out}: {e.strerror or e}", file=sys.stderr)
        return 2
    records = zel.data.records()
    total = len(arguments.instances) * len(arguments.seeds)
    progress = Progress(total)
    print(row(*(title for title, _ in COLUMNS)), flush=True)
    pending = plan(arguments, out, progress, records)
    if pending:
        from distributed import as_completed
        options = {"time": arguments.time, "iterations": arguments.iterations, "threads": arguments.threads}
        try:
            client = client_for(arguments.scheduler, arguments.workers)
        except (OSError, TimeoutError) as e:
            print(f"zel.batch: no scheduler at {arguments.scheduler}: {e}", file=sys.stderr)
            return 2
        with client:
            futures = {}
            for job, instance in pending:
                futures[client.submit(run_job, instance, job.seed, options, pure=False)] = job
            progress.show()
            try:
                for future in as_completed(futures):
                    finish(futures[future], future, progress, records)
            finally:
                client.cancel(list(futures))
    if progress.live:
        progress.stream.write("\n")
    return 1 if progress.failed else 0


def finish(job, future, progress, records):
    """Writes a finished job's files and prints its row (or why it failed)."""
    try:
        result = future.result()
        job.write(result)
    except Exception as e:  # noqa: BLE001  (any failure of one job is reported; the others go on)
        progress.failed += 1
        reason = _reason(e)
        progress.above(row(job.name, job.seed, "failed:", "", "", reason))
        return
    progress.done += 1
    progress.above(result_row(job, result["solution"], records, result["seconds"], result["worker"]))


def _reason(error):
    """One line saying why a job failed, even for an exception whose text
    cannot be made."""
    try:
        text = str(error)
    except Exception:  # noqa: BLE001  (a broken __str__ must not end the batch)
        text = ""
    lines = f"{type(error).__name__}: {text}".splitlines() or [type(error).__name__]
    reason = lines[0]
    return reason if len(reason) <= REASON_WIDTH else reason[:REASON_WIDTH - 3] + "..."


def main(argv=None):
    """Entry point of python3 -m zel.batch: the exit status (130 after Ctrl-C,
    which cancels the jobs not finished; those finished are kept)."""
    arguments = parser().parse_args(argv)
    try:
        return run(arguments)
    except KeyboardInterrupt:
        print("\nzel.batch: interrupted; finished jobs are kept in " + str(arguments.out), file=sys.stderr)
        return 130


if __name__ == "__main__":
    sys.exit(main())
