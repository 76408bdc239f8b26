"""Cellmap.cells: a zero-copy uint64 view that keeps its grid alive and never
reads freed memory, whatever the grid does afterwards."""
import gc

import numpy as np
import pytest

import zel
from conftest import grid_of


def test_view_is_the_grids_own_memory(res):
    g = zel.Cellmap(res, 3, 4, 0)
    a = g.cells
    assert a.dtype == np.uint64 and a.shape == (3, 4) and a.flags.writeable and a.flags.c_contiguous
    assert a.ctypes.data == g.cellsAddress
    assert np.shares_memory(a, g.cells)
    # Writes through the array are what C++ reads ...
    a[1, 2] = 0xF0
    a[2, 3] = 2**64 - 1
    assert g.getCell(1, 2).val() == 0xF0 and g.getCell(2, 3).all()
    assert g.numNonEmptyCells(0x10) == 2
    assert zel.to_Hex(g).splitlines()[0] == "0\t0\t0\tFFFFFFFFFFFFFFFF\t"
    # ... and C++ writes show in the array.
    g.getCell(0, 0).val(5)
    g.invert()
    np.testing.assert_array_equal(a, [[0, 1, 1, 1], [1, 1, 0, 1], [1, 1, 1, 0]])


def test_view_keeps_the_grid_alive(res):
    a = zel.Cellmap(res, 64, 64, 7).cells
    gc.collect()
    others = [zel.Cellmap(res, 64, 64, 1) for _ in range(20)]  # would reuse freed memory
    assert int(a.sum()) == 7 * 64 * 64
    a[:] = 3
    b = a[10:20, ::3]  # numpy views of the view keep it alive too
    del a
    gc.collect()
    assert int(b.sum()) == 3 * b.size
    del others


def test_views_of_one_grid_share_one_base(res):
    g = zel.Cellmap(res, 2, 2, 0)
    a, b = g.cells, g.cells
    assert a.base is b.base
    del g
    a[0, 0] = 9
    assert b[0, 0] == 9


@pytest.mark.parametrize("op", [
    lambda g: g.padd(1, zel.kAllSides, 0),
    lambda g: g.padd(-1, zel.kAllSides, 0),  # Failure, but may still run on a copy: the view stays valid
    lambda g: g.padd(1.5, zel.kSideAfterLastRow, 0),
    lambda g: g.negativePadd(1, zel.kSideBeforeFirstRow),
    lambda g: g.negativePadd(1.0, zel.kSideAfterLastColumn),
    lambda g: g.trim(zel.kAllSides),
    lambda g: g.reSize(6, 2),
    lambda g: g.reSize(2.0),
    lambda g: g.reSize(0.5, 1.0),
    lambda g: g.rotate90(),
    lambda g: g.rotate(0.3),
    lambda g: zel.CellmapUtils.makeOriginSame(g, grid_of([[1]], minXLoc=-3)),
    lambda g: zel.CellmapUtils.mergeCellmaps(g, grid_of([[1]], minXLoc=-3)),
], ids=["padd", "padd-negative", "padd-distance", "negativePadd", "negativePadd-distance", "trim",
        "reSize", "reSize-factor", "reSize-xy", "rotate90", "rotate", "makeOriginSame", "mergeCellmaps"])
def test_reallocation_detaches_views(op):
    g = grid_of([[0, 0, 0], [0, 5, 6], [0, 7, 0]])
    before = g.cells.copy()
    a = g.cells
    op(g)
    # The old array still holds the cells as they were: valid memory, read and written freely.
    np.testing.assert_array_equal(a, before)
    a[:] = 99
    np.testing.assert_array_equal(a, 99)
    # It no longer belongs to the grid; a fresh view does.
    assert not np.shares_memory(a, g.cells)
    assert g.cells.ctypes.data == g.cellsAddress or g.numCells() == 0
    assert 99 not in g.cells


@pytest.mark.parametrize("op, expect", [
    (lambda g: g.mirror(True), np.flipud),
    (lambda g: g.mirror(False), np.fliplr),
    (lambda g: g.blackAndWhite(), lambda a: (a != 0).astype(np.uint64)),
    (lambda g: g.runMask(0x4), lambda a: a & 0x4),
    (lambda g: g.invert(), lambda a: (a == 0).astype(np.uint64)),
    (lambda g: g.selectMask(0x4), lambda a: np.where(a & 0x4, a, 0)),
    (lambda g: g.selectOnlyIfMask(0x5), lambda a: np.where(a & 0x5 == 0x5, a, 0)),
    (lambda g: g.forEachCell(lambda c: c.val(c.val() + 1)), lambda a: a + 1),
    (lambda g: g.getCell(2, 3).val(9), lambda a: np.where(np.arange(12).reshape(3, 4) == 11, 9, a)),
    (lambda g: g.minXLoc(4), lambda a: a),
    (lambda g: g.getEmptySpaces(1, 1), None),
    (lambda g: zel.CellmapUtils.fillConvexCellmapRow(g, 0x100), None),
    (lambda g: zel.CellmapUtils.fillConvexCellmapColumn(g, 0x100), None),
    (lambda g: zel.CellmapUtils.fillConvexCellmap(g), None),
    (lambda g: zel.CellmapUtils.isolateEdgeCellsInRow(g), None),
    (lambda g: zel.CellmapUtils.isolateEdgeCellsInColumn(g), None),
    (lambda g: zel.CellmapUtils.isolateEdgeCellsOfConvexCellmap(g), None),
    (lambda g: zel.CellmapUtils.makeCenterSame(grid_of([[1]], minXLoc=9), g), lambda a: a),
], ids=["mirror-rows", "mirror-cols", "blackAndWhite", "runMask", "invert", "selectMask", "selectOnlyIfMask",
        "forEachCell", "getCell", "minXLoc", "getEmptySpaces", "fillRow", "fillColumn", "fillConvex", "isolateRow",
        "isolateColumn", "isolateConvex", "makeCenterSame"])
def test_in_place_operations_keep_views_attached(op, expect):
    g = grid_of([[1, 0, 0, 3], [0, 5, 6, 0], [4, 7, 0, 0]])
    a = g.cells
    before = a.copy()
    address = g.cellsAddress
    op(g)
    assert g.cellsAddress == address and np.shares_memory(a, g.cells)
    if expect is not None:
        np.testing.assert_array_equal(a, expect(before))


def test_square_rotate90_is_a_transpose_either_way():
    g = grid_of([[1, 2], [3, 4]])
    a = g.cells
    g.rotate90()
    np.testing.assert_array_equal(g.cells, [[1, 3], [2, 4]])
    np.testing.assert_array_equal(a, [[1, 2], [3, 4]])  # detached, as for every shape


def test_no_reallocation_while_a_callable_runs(sheet):
    before = sheet.cells.copy()
    calls = []

    def visitor(cell):
        calls.append(cell.index)
        sheet.padd(1, zel.kAllSides, 0)

    with pytest.raises(RuntimeError, match="in use by a running operation"):
        sheet.forEachCell(visitor)
    assert calls == [0]
    np.testing.assert_array_equal(sheet.cells, before)
    sheet.padd(1, zel.kAllSides, 0)  # free again once the call is over
    assert sheet.rows() == before.shape[0] + 2


def test_cell_references_stay_safe_after_reallocation():
    g = grid_of([[1, 2, 3], [4, 5, 6]])
    last = g.getCell(1, 2)
    first = g.getCell(0)
    g.trim(zel.kAllSides)
    g.negativePadd(1, zel.kSideAfterLastRow)  # three cells left
    assert first.val() == 1 and first.grid is g
    with pytest.raises(IndexError):
        last.val()


def test_empty_grids_give_empty_views(res):
    for rows, cols in [(0, 0), (0, 5), (3, 0)]:
        a = zel.Cellmap(res, rows, cols, 1).cells
        assert a.shape == (rows, cols) and a.size == 0


def test_numpy_asarray_uses_the_view(sheet):
    a = np.asarray(sheet)
    assert a.ctypes.data == sheet.cellsAddress
    assert np.asarray(sheet, dtype=np.int64).dtype == np.int64
