"""Task runners: a thread count or a Python runner(count, task) give the
results of the plain calls, however the runner behaves."""
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import zel
from conftest import random_grid

U = zel.CellmapUtils


@pytest.fixture(scope="module")
def inputs():
    rng = np.random.default_rng(11)
    res = zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default)
    sheet = random_grid(rng, 300, 200, density=0.45, values=(1, 4))
    element = zel.StructuringElement(zel.Cellmap(res, 5, 5, 1), 2, 2)
    return sheet, zel.StructuringElementOperation(element, zel.CellAnd(), zel.CellOr())


def pooled(count, task):
    with ThreadPoolExecutor(3) as pool:
        list(pool.map(task, range(count)))


def lazy(count, task):  # runs only the even tasks; the call runs the rest
    for i in range(0, count, 2):
        task(i)


def twice(count, task):
    for i in list(range(count)) * 2:
        task(i)


@pytest.mark.parametrize("runner", [1, 4, pooled, lazy, twice], ids=["1", "4", "pool", "lazy", "twice"])
def test_runners_give_the_plain_results(inputs, runner):
    sheet, op = inputs
    labels = U.explodeCellmapIntoConnectedLoops(sheet, None)[1].cells
    np.testing.assert_array_equal(U.explodeCellmapIntoConnectedLoops(sheet, None, runner)[1].cells, labels)
    for slide in (op.diff, op.reduce):
        plain = slide(sheet, zel.MaskStrategy.Horizontal)[1].cells
        np.testing.assert_array_equal(slide(sheet, zel.MaskStrategy.Horizontal, None, runner)[1].cells, plain)


def test_misbehaving_runners(inputs):
    # The labelling of a sheet of several 64-row bands always uses its runner.
    sheet, _ = inputs
    labels = U.explodeCellmapIntoConnectedLoops(sheet, None)[1].cells
    kept = []

    def keeps(count, task):  # runs nothing: the call runs every task itself
        kept.append(task)

    np.testing.assert_array_equal(U.explodeCellmapIntoConnectedLoops(sheet, None, keeps)[1].cells, labels)
    assert kept
    with pytest.raises(RuntimeError, match="after its runner returned"):
        kept[0](0)

    def out_of_range(count, task):
        task(count)

    with pytest.raises(IndexError, match="task index out of range"):
        U.explodeCellmapIntoConnectedLoops(sheet, None, out_of_range)

    class Stop(Exception):
        pass

    def raises(count, task):
        task(0)
        raise Stop()

    out = zel.Cellmap(sheet)
    with pytest.raises(Stop):
        U.explodeCellmapIntoConnectedLoops(sheet, out, raises)
    for bad, error in [(0, ValueError), ("4", TypeError), (2.5, TypeError)]:
        with pytest.raises(error):
            U.explodeCellmapIntoConnectedLoops(sheet, None, bad)
