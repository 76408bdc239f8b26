"""C++ exceptions as Python's (same messages), Python exceptions through the
library's callables, and outputs left as they were in every case."""
import numpy as np
import pytest

import zel
from conftest import grid_of

U = zel.CellmapUtils


def test_bad_indices_raise_index_error(sheet):
    before = sheet.cells.copy()
    cases = [
        (lambda: sheet.getCell(5, 0), "position outside the grid"),
        (lambda: sheet.getCell(0, 6), "position outside the grid"),
        (lambda: sheet.getCell(30), ""),
        (lambda: zel.Cellmap(sheet.res(), 3, 0, 0).loc(1), ""),
        (lambda: zel.Cell(1).set(64, True), "^invalid bitset position$"),
        (lambda: zel.Cell(1).test(-1), "^invalid bitset position$"),
        (lambda: zel.Cell(1).test(2**70), "^invalid bitset position$"),
    ]
    for call, message in cases:
        with pytest.raises(IndexError, match=message):
            call()
    np.testing.assert_array_equal(sheet.cells, before)


def test_bad_sizes_raise_value_error(res, sheet):
    before, shape = sheet.cells.copy(), (sheet.rows(), sheet.cols())
    cases = [
        lambda: zel.Cellmap(res, 2**17, 2**17, 0),
        lambda: sheet.padd(2**31, zel.kSideAfterLastRow, 0),
        lambda: sheet.padd(float("inf"), zel.kAllSides, 0),
        lambda: sheet.reSize(2**20, 2**20),
        lambda: U.wrap(zel.Cellmap(res, 2**16 + 1, 1, 1), None),
    ]
    for call in cases:
        with pytest.raises(ValueError):
            call()
    assert (sheet.rows(), sheet.cols()) == shape
    np.testing.assert_array_equal(sheet.cells, before)


def test_bad_arrays(res):
    for cells, error, message in [
        (np.zeros(4), ValueError, "2-D"),
        (np.zeros((2, 2, 2), np.uint8), ValueError, "2-D"),
        (np.zeros((2, 2)), TypeError, "integers"),
        (np.array([[1, -1]]), ValueError, "negative"),
        ([["a"]], TypeError, "integers"),
    ]:
        with pytest.raises(error, match=message):
            zel.Cellmap(res, cells)


def test_runtime_errors_keep_their_messages(res):
    a, b = zel.Cellmap(res, 2, 2, 1), zel.Cellmap(res, 2, 3, 1)
    with pytest.raises(RuntimeError, match="^Cellmaps Dont match!$"):
        a & b
    with pytest.raises(RuntimeError, match="^Cellmaps Don't match!$"):
        a | b
    assert (a & zel.Cellmap(res, 2, 2, 1)) and not (a & zel.Cellmap(res, 2, 2, 0))
    with pytest.raises(TypeError):
        zel.Cellmap(res, -1, 2, 0)  # not a count at all


def test_failures_leave_outputs_as_passed(res):
    kept = zel.Cellmap(res, 1, 1, 5)
    empty = zel.Cellmap(res, 0, 0, 0)
    for call in [
        lambda: U.transpose(empty, kept),
        lambda: U.wrap(None, kept),
        lambda: U.unwrap(empty, kept, True),
        lambda: U.getHZReducedCellmap(empty, kept),
        lambda: U.explodeCellmapIntoConnectedLoops(None, kept),
    ]:
        status, out = call()
        assert status == zel.ErrorStatus.Failure and out is kept
    runs = ["mine"]
    assert U.getConsecutiveCountValuesInCellmap(empty, runs) == (zel.ErrorStatus.Failure, ["mine"])
    assert U.isOverlapping(kept, zel.Cellmap(res, 2, 2, 1), True) == (zel.ErrorStatus.Failure, True)
    assert kept.cells.tolist() == [[5]]


class Boom(Exception):
    pass


def test_throwing_visitor_stops_the_walk(sheet):
    before = sheet.cells.copy()
    seen = []

    def visitor(cell):
        if len(seen) == 3:
            raise Boom("visitor")
        seen.append(cell.index)
        cell.val(cell.val() + 100)

    with pytest.raises(Boom, match="visitor"):
        sheet.forEachCell(visitor)
    expect = before.ravel().copy()
    expect[:3] += 100  # the cells visited before keep their change, as in C++
    np.testing.assert_array_equal(sheet.cells.ravel(), expect)


def test_throwing_element_callables_leave_outputs(sheet, res):
    element = zel.StructuringElement(res, 2, 2, 0, 0, 1, 0, 0)
    kept = zel.Cellmap(res, 1, 1, 7)
    ok = lambda a, b: a
    for apply, accumulate, error in [
        (lambda a, b: 1 / 0, ok, ZeroDivisionError),
        (ok, lambda a, b: (_ for _ in ()).throw(Boom("accumulate")), Boom),
        (lambda a, b: "not a cell", ok, TypeError),
        (lambda a, b: -1, ok, TypeError),
    ]:
        op = zel.StructuringElementOperation(element, apply, accumulate)
        for call in (lambda: op.diff(sheet, zel.MaskStrategy.Horizontal, kept),
                     lambda: op.reduce(sheet, zel.MaskStrategy.Horizontal, kept),
                     lambda: op.applyStructuringElement(sheet.getCells(0, 2, 0, 2), zel.Cell(3))):
            with pytest.raises(error):
                call()
    assert kept.cells.tolist() == [[7]] and sheet.rows() == 5


def test_throwing_heat_writes_no_file(tmp_path, sheet):
    path = tmp_path / "heat.bmp"

    def heat(cell):
        raise Boom("heat")

    with pytest.raises(Boom):
        zel.dumpHeatmapBMP(sheet, path, heat)
    assert not path.exists()
    with pytest.raises(TypeError, match="heat must return"):
        zel.dumpHeatmapBMP(sheet, path, lambda c: -1)


def test_enum_arguments(res, sheet):
    fit = sheet.getFitCells(0, 0)
    by_member = fit.getFirstCellLocation(0, zel.NestCorner.FirstRowLastColumn, zel.NestDirection.RowByRow)
    assert fit.getFirstCellLocation(0, 3, 0) == by_member
    assert fit.getFirstCellLocation(0, 9, 0) == (False, 0, 0)  # not a corner: nothing found
    with pytest.raises(TypeError):
        fit.getFirstCellLocation(0, 2**32, 0)
    with pytest.raises(TypeError):
        fit.getFirstCellLocation(0, "FirstRowLastColumn", 0)
