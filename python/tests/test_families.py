"""Each family of the library from Python, on small literal grids, checked
against numpy and scipy where they compute the same thing."""
import itertools

import numpy as np
import pytest
from scipy import ndimage

import zel
from conftest import grid_of, random_grid

U = zel.CellmapUtils


def test_values_and_enums():
    import enum
    assert zel.__version__.count(".") == 2
    assert issubclass(zel.MapStrategy, enum.IntEnum) and zel.ErrorStatus.Failure == 1
    assert zel.CircularCheckTolarance["None"] is zel.CircularCheckTolarance.None_
    assert zel.CellmapUtils.CircularStructuralElementType.GradedSigned == 3
    r = zel.Resolution(0.5, zel.MapStrategy.Floor, zel.BBoxStrategy.Tight)
    assert (r.value(), r.mapStrategy(), r.bboxStrategy()) == (0.5, zel.MapStrategy.Floor, zel.BBoxStrategy.Tight)
    assert r.apply(1.9) == 3
    # Unnamed values reach the library (any other MapStrategy rounds like Ceil) and come back as ints.
    odd = zel.Resolution(1.0, 7, zel.BBoxStrategy.Default)
    assert odd.mapStrategy() == 7 and type(odd.mapStrategy()) is int and odd.apply(1.1) == 2
    c = zel.Cell(0b1010)
    assert c.test(1) and not c.test(0) and zel.Cell.one().all() and zel.Cell.zero().none()
    c |= 1
    c &= zel.Cell(0b0011)
    assert c.val() == 0b0011 and int(c) == 3 and c == 3 and c < zel.Cell(4)
    assert zel.to_Hex(zel.Cell(255)) == "FF" and zel.to_Int(zel.Cell.one()) == "-1"
    assert zel.to_string(zel.Cell(1)) == "0" * 63 + "1"
    p = zel.AliveCell(3.0, 4.0, 9)
    assert p.dist(zel.AliveCell(0.0, 0.0, 1)) == 5.0 and p.value() == 9
    area = ((0.0, 0.0), (1000.0, 500.0))
    assert zel.ResolutionUtil.calculateResolution(area, zel.CellSize.Optimal) == pytest.approx(1000.0 / 512)
    assert zel.ResolutionUtil.calculateResolution([area, ((0, 0), (2048, 1))], True, zel.CellSize.Fine) == \
        pytest.approx(1000.0 / 1024)


def test_geometry_tuples(res):
    g = zel.Cellmap(res, 3, 5, 2, -1, 0)
    assert g.cellLoc(2, 4) == (6.0, 1.0)
    assert g.loc(7) == (1, 2) and g.index(1, 2) == 7
    assert (g.maxXLoc(), g.maxYLoc(), g.cenXLoc(), g.cenYLoc()) == (7, 2, 4, 0)
    g.minXLoc(5)
    assert g.minXLoc() == 5 and g.xOrigin() == 5.0
    s = zel.Cellmap(res, 0.0, 0.0, 9.0, 4.0, 0)
    assert (s.rows(), s.cols()) == (5, 10)


def test_construction_from_arrays_and_points(res):
    a = np.array([[0, 1, 2], [3, 4, 2**63]], dtype=np.uint64)
    g = zel.Cellmap(res, a, 4, -2)
    np.testing.assert_array_equal(g.cells, a)
    assert not np.shares_memory(g.cells, a)  # the grid owns a copy
    assert (g.minXLoc(), g.minYLoc(), g.xOrigin(), g.yOrigin(), g.xLength(), g.yLength()) == (4, -2, 4.0, -2.0, 2.0, 1.0)
    for dtype in (np.int8, np.uint16, np.int64, bool):
        np.testing.assert_array_equal(zel.Cellmap(res, np.eye(3, dtype=dtype)).cells, np.eye(3))
    np.testing.assert_array_equal(zel.Cellmap(res, [[1, 2], [3, 4]]).cells, [[1, 2], [3, 4]])
    np.testing.assert_array_equal(zel.Cellmap(res, np.arange(12).reshape(3, 4)[:, ::2]).cells, [[0, 2], [4, 6], [8, 10]])

    points = []
    U.addAliveCell(points, 0.0, 0.0, 1)
    U.addAliveCell(points, 3.0, 2.0, 2)
    U.addAliveCell(points, 3.2, 1.9, 4)
    p = zel.Cellmap(res, points, False)
    expect = np.zeros((3, 4), np.uint64)
    expect[0, 0], expect[2, 3] = 1, 6
    np.testing.assert_array_equal(p.cells, expect)
    status, alive = p.getAliveCells(None)
    assert status == zel.ErrorStatus.Success and [(q.xLoc(), q.yLoc(), q.value().val()) for q in alive] == \
        [(0.0, 0.0, 1), p.cellLoc(2, 3) + (6,)]
    mine = ["kept"]
    assert p.getAliveCells(mine)[1] is mine and len(mine) == 3


def test_transforms_match_numpy(rng):
    a = rng.integers(0, 4, (5, 7)).astype(np.uint64)
    g = grid_of(a)
    c = zel.Cellmap(g)
    c.mirror(True)
    np.testing.assert_array_equal(c.cells, np.flipud(a))
    c.mirror(True)
    c.mirror(False)
    np.testing.assert_array_equal(c.cells, np.fliplr(a))
    c = zel.Cellmap(g)
    c.rotate90()
    np.testing.assert_array_equal(c.cells, a.T)
    assert U.transpose(g, None)[1].cells.tolist() == a.T.tolist()
    c = zel.Cellmap(g)
    c.padd(2, zel.kSideBeforeFirstRow | zel.kSideAfterLastColumn, 9)
    np.testing.assert_array_equal(c.cells, np.pad(a, ((2, 0), (0, 2)), constant_values=9))
    assert (c.minYLoc(), c.minXLoc()) == (-2, 0)
    np.testing.assert_array_equal(g.slice(1, 4, 2, 6).cells, a[1:4, 2:6])
    assert g.slice(4, 1, 0, 1) is None
    t = grid_of(np.pad(a, 3))
    t.trim(zel.kAllSides)
    rows, cols = np.nonzero(a)
    np.testing.assert_array_equal(t.cells, a[rows.min():rows.max() + 1, cols.min():cols.max() + 1])
    r = zel.Cellmap(g)
    r.reSize(10, 14)
    np.testing.assert_array_equal(r.cells, np.repeat(np.repeat(a, 2, 0), 2, 1))


def test_selections(sheet):
    a = sheet.cells.copy()
    assert [c.val() for c in sheet.getRow(1)] == a[1].tolist()
    assert [c.val() for c in sheet.getCol(4)] == a[:, 4].tolist()
    window = sheet.getCells(1, 4, 3, 5)
    assert [c.val() for c in window] == a[1:4, 3:5].ravel().tolist()
    window[0].val(8)  # a reference into the grid
    assert sheet.cells[1, 3] == 8
    assert sheet.getRow(99) == [] and sheet.getCells(0, 9, 0, 1) == []
    assert len(sheet.getAdjecentCells(0, 0, 1)) == 4 and len(sheet.getAdjecentCells(2, 2, 2)) == 25
    assert sheet.getCentroid(0x2) == (3, 3) and sheet.getAdjustedCentroid(0x2) == (3, 3)
    assert sheet.numNonEmptyCells(zel.Cell.one()) == int(np.count_nonzero(sheet.cells))
    seen = []
    sheet.forEachCell(lambda c: seen.append(c.val()))
    assert seen == sheet.cells.ravel().tolist()
    sheet.forEachCell(lambda c: c.val(c.val() * 2))
    np.testing.assert_array_equal(sheet.cells, a * 2 + np.where(np.arange(a.size).reshape(a.shape) == 9, 16, 0))


def fit_reference(a, part_rows, part_cols):
    """The fit map rule written out cell by cell."""
    rows, cols = a.shape
    out = np.full(a.shape, 3, np.uint64)
    for r, c in itertools.product(range(rows), range(cols)):
        if c + part_cols <= cols - 2 and not a[r, c:c + part_cols + 1].any():
            out[r, c] &= ~np.uint64(1)
        if r + part_rows <= rows - 2 and not a[r:r + part_rows + 1, c].any():
            out[r, c] &= ~np.uint64(2)
        if r + part_rows < rows and c + part_cols < cols and a[r + part_rows, c + part_cols]:
            out[r, c] |= np.uint64(8)
    return out


@pytest.mark.parametrize("part", [(0, 0), (1, 2), (3, 1), (9, 9)])
def test_fit_map_against_its_rule(rng, part):
    g = random_grid(rng, 9, 11, density=0.25)
    fit = g.getFitCells(*part)
    np.testing.assert_array_equal(fit.cells, fit_reference(g.cells, *part))
    assert (fit.minXLoc(), fit.minYLoc(), fit.rows(), fit.cols()) == (g.minXLoc(), g.minYLoc(), 9, 11)


def test_placement_flow(res):
    # The flow of a host: a sheet with an obstacle, a part, the fit map and
    # its candidates from a corner, confirmed against the whole part.
    sheet = zel.Cellmap(res, 12, 16, 0)
    sheet.cells[0:6, 0:5] = 1
    part = grid_of([[1, 1, 1], [1, 0, 0]])
    fit = sheet.getFitCells(part.rows() - 1, part.cols() - 1)
    found, row, col = fit.getFirstCellLocation(0, zel.NestCorner.FirstRowFirstColumn, zel.NestDirection.ColumnByColumn)
    assert found
    window = sheet.cells[row:row + part.rows(), col:col + part.cols()]
    assert not (window & part.cells).any()
    window |= part.cells * 2  # place it with a layer bit of its own
    assert sheet.numNonEmptyCells(2) == 4 and sheet.cellLoc(row, col) == (float(col), float(row))
    missing = zel.Cellmap(res, 3, 3, 1).getFitCells(0, 0)
    assert missing.getFirstCellLocation(0, zel.NestCorner.FirstRowFirstColumn, zel.NestDirection.RowByRow, 7, 8) == \
        (False, 7, 8)


def test_labels_partition_like_scipy(rng):
    eight = np.ones((3, 3), int)
    for _ in range(5):
        g = random_grid(rng, 23, 31, density=0.45, values=(1, 2, 5))
        status, labels = U.explodeCellmapIntoConnectedLoops(g, None)
        assert status == zel.ErrorStatus.Success
        ours = labels.cells
        theirs, count = ndimage.label(g.cells != 0, structure=eight)
        assert ((ours != 0) == (theirs != 0)).all()
        pairs = set(zip(ours[ours != 0].tolist(), theirs[theirs != 0].tolist()))
        assert len(pairs) == count == len({o for o, _ in pairs})  # one label per piece each way


def test_analyses(sheet):
    a = sheet.cells.copy()
    status, runs = U.getConsecutiveCountValuesInCellmap(sheet, None)
    flat = a.ravel()
    edges = np.flatnonzero(np.diff(flat)) + 1
    expect = [(len(chunk), int(chunk[0])) for chunk in np.split(flat, edges)]
    assert [(n, c.val()) for n, c in runs] == expect
    status, grids = U.splitIntoUniqueCellmaps(sheet, None)
    assert [int(g.cells.max()) for g in grids] == sorted(set(flat.tolist()) - {0})
    bar = grids[-1]
    assert bar.cells.tolist() == [[4, 4]] and (bar.minXLoc(), bar.minYLoc()) == (4, 1)
    status, reduced = U.getHZReducedCellmap(sheet, None)
    np.testing.assert_array_equal(reduced.cells[0] != 0, a.any(axis=0))
    rowfill = grid_of(a)
    U.fillConvexCellmapRow(rowfill, zel.Cell(0x100))
    for r in range(a.shape[0]):
        filled = np.flatnonzero(a[r])
        lo, hi = (filled.min(), filled.max()) if filled.size else (0, 0)
        np.testing.assert_array_equal(rowfill.cells[r, lo:hi + 1] & 0x100, 0x100)
    edge = grid_of([[1, 1, 1, 1], [0, 1, 1, 0]])
    U.isolateEdgeCellsInRow(edge)
    assert edge.cells.tolist() == [[1, 0, 0, 1], [0, 1, 1, 0]]
    symmetric = grid_of([[1, 0, 0, 1], [1, 1, 1, 1], [1, 0, 0, 1]])
    corner = grid_of([[1, 1, 1, 1, 1, 1], [1, 0, 0, 0, 0, 0], [1, 0, 0, 0, 0, 0], [1, 0, 0, 0, 0, 0]])
    assert U.isSymmetric(symmetric, 0, None, False)[1] == 3 and U.isSymmetric(corner, 0, None, False)[1] == 0
    status, flag, marks = U.isHZSymmetric(corner, True, None, False)
    assert not flag and marks.cells.any()
    status, same = U.isSame(sheet, zel.Cellmap(sheet), False, True)
    assert status == zel.ErrorStatus.Success and same
    status, difference, same = U.isSame(sheet, grid_of([[1]]), None, True, False)
    assert not same and difference is not None
    assert U.isFungible(sheet, zel.Cellmap(sheet))[1]
    assert U.isOverlapping(sheet, zel.Cellmap(sheet), False) == (zel.ErrorStatus.Success, True)
    status, disc = U.makeCircularStructuralElement(zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default),
                                                  9, 1, U.CircularStructuralElementType.Uniform)
    assert status == zel.ErrorStatus.Success and isinstance(disc, zel.StructuringElement)
    assert (disc.getSECen_Row(), disc.getSECen_Col()) == (4, 4)
    y, x = np.mgrid[-20:21, -20:21]
    round_ = grid_of((x * x + y * y <= 400).astype(np.uint64))
    circular = [U.isCircular(g, False, 0.0, zel.CircularCheckTolarance.None_, zel.CircularCheckLogic.WeightedSteepPenalty,
                             zel.Cell.one(), zel.Cell.one()) for g in (round_, corner, None)]
    assert circular[0][:2] == (zel.ErrorStatus.Success, True) and circular[0][2] > 98
    assert circular[0][3] == zel.CircularCheckTolarance.Within2Percent
    assert circular[1][:2] == (zel.ErrorStatus.Success, False)
    assert circular[2] == (zel.ErrorStatus.Failure, False, 0.0, zel.CircularCheckTolarance.None_)  # as passed
    merged = U.mergeCellmaps([grid_of([[1]]), grid_of([[2]], minXLoc=3)])
    assert merged.cells.tolist() == [[1, 0, 0, 2]]
    status, section = U.findUniqueSectionHZ(grid_of([[1, 0] * 30] * 4), None, -1, 0)
    assert status == zel.ErrorStatus.Success and len(section) == 4


def test_structuring_element_operation(sheet, res):
    element = zel.StructuringElement(res, 2, 2, 0, 0, 1, 0, 0)
    op = zel.StructuringElementOperation(element, lambda g, e: zel.Cell(g.val() & e.val()),
                                         lambda acc, p: acc.val() | p.val())
    status, out = op.diff(sheet, zel.MaskStrategy.Horizontal, None)
    assert status == zel.ErrorStatus.Success
    a = sheet.cells
    expect = np.zeros((a.shape[0] - 1, a.shape[1] - 1), np.uint64)
    for r, c in itertools.product(*map(range, expect.shape)):
        expect[r, c] = np.bitwise_or.reduce((a[r:r + 2, c:c + 2] & 1).ravel())
    assert out.cells[:expect.shape[0], :expect.shape[1]].tolist() == expect.tolist()
    assert op.diff(sheet, zel.MaskStrategy.Vertical, None)[1].rows() == 0
    assert op.reduce(sheet, 0, "untouched" and None) == (zel.ErrorStatus.UnsupportedStrategy, None)
    status, folded = op.applyStructuringElement(sheet.getCells(0, 2, 0, 2), zel.Cell(0))
    assert status == zel.ErrorStatus.Success and folded.val() == 1
    assert op.overlaping(zel.Cellmap(res, 2, 2, 1)) and not op.overlaping(zel.Cellmap(res, 2, 2, 0))


def test_dumps(tmp_path, sheet):
    path = tmp_path / "sheet.bmp"
    assert zel.dumpCellmapBMP(sheet, path)
    data = path.read_bytes()
    assert data[:2] == b"BM" and int.from_bytes(data[18:22], "little") == sheet.cols()
    assert zel.dumpHeatmapBMP(sheet, str(tmp_path / "heat.bmp"), lambda c: c.val())
    assert not zel.dumpCellmapBMP(sheet, tmp_path / "missing" / "x.bmp")
    assert not zel.dumpCellmap(sheet, "a/b", True)
    assert zel.DebugSettings.getEmptyCellColour() == zel.RGB(255, 255, 255)
    assert zel.DebugSettings.getFileName("x", True).endswith("x.bmp")


def test_global_interface():
    assert zel.GlobalInterface.get() is None
    gi = zel.GlobalInterface()
    assert zel.GlobalInterface.get() is gi
    with pytest.raises(RuntimeError, match="^Multiple GlobalInterface being created$"):
        zel.GlobalInterface()
    del gi
    import gc
    gc.collect()
    assert zel.GlobalInterface.get() is None


@pytest.fixture
def rng():
    return np.random.default_rng(7)


def test_named_cell_operations_match_python_callables(rng, res):
    sheet = random_grid(rng, 40, 50, density=0.4, values=(1, 2, 3, 6))
    element = zel.StructuringElement(zel.Cellmap(res, rng.integers(0, 8, (3, 4))), 1, 1)
    for named, plain in [
        ((zel.CellAnd(), zel.CellOr()), (lambda a, b: a.val() & b.val(), lambda a, b: a.val() | b.val())),
        ((zel.CellXor(), zel.CellAndNot()), (lambda a, b: a.val() ^ b.val(), lambda a, b: a.val() & ~b.val())),
    ]:
        fast, slow = zel.StructuringElementOperation(element, *named), zel.StructuringElementOperation(element, *plain)
        for strategy in (zel.MaskStrategy.Horizontal, zel.MaskStrategy.HorizontalAlternate):
            np.testing.assert_array_equal(fast.reduce(sheet, strategy)[1].cells, slow.reduce(sheet, strategy)[1].cells)
        np.testing.assert_array_equal(fast.diff(sheet, 1)[1].cells, slow.diff(sheet, 1)[1].cells)
    assert zel.CellXor()(6, 3) == 5 and zel.CellAndNot()(6, 3) == 4
    # numpy integers serve as ints: from callables, as masks and as enum values
    numpy_op = zel.StructuringElementOperation(element, lambda a, b: np.uint64(a.val() & b.val()),
                                               lambda a, b: np.uint64(a.val() | b.val()))
    dilation = zel.StructuringElementOperation(element, zel.CellAnd(), zel.CellOr())
    np.testing.assert_array_equal(numpy_op.diff(sheet, np.int32(1))[1].cells, dilation.diff(sheet, 1)[1].cells)
    assert sheet.getCentroid(np.uint64(2)) == sheet.getCentroid(2)
