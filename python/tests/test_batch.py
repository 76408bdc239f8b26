"""zel.batch on a local Dask cluster of two worker processes: solutions equal
those of zel.nest here, a bad instance is reported while the others go on,
and a second run keeps what the first finished."""
import json
import subprocess
import sys

import pytest

import zel
from exact_check import check_solution
from test_nest import SMALL

pytestmark = pytest.mark.skipif(not hasattr(zel, "nest"), reason="built without the nesting engine")
batch = pytest.importorskip("zel.batch")
pytest.importorskip("distributed")

ITERATIONS = 150


def run_batch(folder, *instances):
    command = [sys.executable, "-m", "zel.batch", *instances, "--seeds", "1-2", "--time", "30",
               "--iterations", str(ITERATIONS), "--workers", "2", "--out", str(folder / "out")]
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=240)
    return done.returncode, done.stdout.splitlines()


def test_a_batch_on_a_local_cluster(tmp_path):
    (tmp_path / "small.json").write_text(json.dumps(SMALL))
    broken = json.loads(json.dumps(SMALL))
    broken["items"][1]["demand"] = 0
    (tmp_path / "broken.json").write_text(json.dumps(broken))

    status, lines = run_batch(tmp_path, "small.json", "broken.json")
    assert status == 1, lines
    assert lines[0].split()[:2] == ["instance", "seed"]
    failed = [line for line in lines if line.startswith("broken")]
    assert len(failed) == 2 and all("NestInputError" in line and "demand" in line for line in failed)
    out = tmp_path / "out"
    for seed in (1, 2):
        solution = json.loads((out / f"small-seed{seed}.json").read_text())
        assert solution == zel.nest(SMALL, seed=seed, time=30.0, iterations=ITERATIONS)
        check_solution(SMALL, solution)
        assert (out / f"small-seed{seed}.svg").read_text().startswith("<svg")
        assert any(line.split()[:2] == ["small", str(seed)] and "tcp://" in line for line in lines)
    assert not list(out.glob("broken*"))

    kept = {p.name: p.stat().st_mtime_ns for p in out.iterdir()}
    status, lines = run_batch(tmp_path, "small.json", "broken.json")
    assert status == 1
    assert sum("(earlier run)" in line for line in lines if line.startswith("small")) == 2
    assert {p.name: p.stat().st_mtime_ns for p in out.iterdir()} == kept


@pytest.mark.parametrize("text, seeds", [
    ("3", [3]), ("1-4", [1, 2, 3, 4]), ("1,4,7-8", [1, 4, 7, 8]), ("2,2,1-2", [2, 1]),
])
def test_seed_lists(text, seeds):
    assert batch.seeds_from(text) == seeds


@pytest.mark.parametrize("arguments", [
    ["x.json", "--out", "o", "--seeds", "5-1"], ["x.json", "--out", "o", "--seeds", "a"],
    ["x.json", "--out", "o", "--time", "nan"], ["x.json", "--out", "o", "--time", "-1"],
    ["x.json", "--out", "o", "--workers", "0"], ["x.json", "--out", "o", "--iterations", "-5"],
    ["x.json"],
])
def test_bad_arguments_stop_before_any_job(arguments, capsys):
    with pytest.raises(SystemExit) as stopped:
        batch.parser().parse_args(arguments)
    assert stopped.value.code == 2


def test_an_out_folder_that_is_a_file(tmp_path, capsys):
    (tmp_path / "taken").write_text("")
    assert batch.main(["jakobs1", "--out", str(tmp_path / "taken")]) == 2
    assert "--out" in capsys.readouterr().err


def test_a_lost_worker_is_reported_and_writes_nothing(tmp_path, capsys):
    # What as_completed hands over when every worker that ran a job died.
    from distributed.scheduler import KilledWorker

    class Worker:
        address = "tcp://127.0.0.1:1"

    class Lost:
        def result(self):
            raise KilledWorker("run_job-1", Worker(), 3)

    job = batch.Job("small", tmp_path / "small.json", 4, tmp_path)
    progress = batch.Progress(2, stream=open(tmp_path / "progress", "w"))
    batch.finish(job, Lost(), progress, {})
    progress.stream.close()
    row = capsys.readouterr().out
    assert row.split()[:3] == ["small", "4", "failed:"] and "KilledWorker" in row
    assert progress.failed == 1 and "1 failed, 1 to go" in (tmp_path / "progress").read_text()
    assert job.finished_before() is None and not job.picture_path.exists()


class Unprintable(Exception):
    def __str__(self):
        raise RuntimeError("no text")


@pytest.mark.parametrize("error, reason", [
    (ValueError("first line\nsecond line"), "ValueError: first line"),
    (Unprintable(), "Unprintable: "),
    (OSError("x" * 500), "OSError: " + "x" * (batch.REASON_WIDTH - 12) + "..."),
])
def test_the_reason_of_a_failed_job_is_one_line(error, reason):
    assert batch._reason(error) == reason
