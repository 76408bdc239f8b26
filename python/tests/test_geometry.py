"""Polygons, exact rasterising and the packed occupancy queries from Python,
checked against brute force on numpy arrays."""
import itertools

import numpy as np
import pytest

import zel
from conftest import grid_of, random_grid

UNIT = zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default)


def test_polygon_values():
    square = zel.Polygon([(0, 0), (4, 0), (4, 4), (0, 4)], [[(1, 1), (2, 1), (2, 2), (1, 2)]])
    assert zel.area(square) == pytest.approx(15.0)
    assert zel.bounds(square) == ((0.0, 0.0), (4.0, 4.0))
    turned = zel.rotated(square, 90.0)
    assert zel.bounds(turned)[0] == pytest.approx((-4.0, 0.0))
    assert zel.bounds(zel.translated(square, 1.5, -2))[1] == (5.5, 2.0)
    moved = zel.Polygon()
    moved.outer = [(0, 0), (1, 0), (0, 1)]
    assert len(moved.outer) == 3 and moved.holes == []


def test_rasterise_a_rectangle_and_bad_input():
    # With Round, cell X covers [X - 1/2, X + 1/2): the rectangle [0.5, 3.5] x
    # [0.5, 2.5] meets the interiors of cells 1..3 across and 1..2 down.
    g = zel.rasterisePolygon(UNIT, zel.Polygon([(0.5, 0.5), (3.5, 0.5), (3.5, 2.5), (0.5, 2.5)]), 7)
    assert (g.minXLoc(), g.minYLoc(), g.rows(), g.cols()) == (1, 1, 2, 3)
    assert g.cells.tolist() == [[7, 7, 7], [7, 7, 7]]
    for bad in ([(0, 0), (1, 1)], [(0, 0), (1, 0), (2, 0)], [(0, 0), (float("nan"), 0), (1, 1)]):
        assert zel.rasterisePolygon(UNIT, zel.Polygon(bad), 1) is None


def brute_fits(sheet, part, r, c):
    rows, cols = part.shape
    if r + rows > sheet.shape[0] or c + cols > sheet.shape[1]:
        return False
    return not (sheet[r:r + rows, c:c + cols] & part).any()


@pytest.mark.parametrize("cols", [1, 63, 64, 65, 130])
def test_occupancy_against_brute_force(cols):
    rng = np.random.default_rng(cols)
    sheet = random_grid(rng, 12, cols, density=0.2)
    part_grid = random_grid(rng, 3, min(cols, 5), density=0.6)
    part_grid.cells[0, 0] = 1
    s, p = sheet.cells != 0, part_grid.cells != 0
    occ, mask = zel.Occupancy(sheet, zel.Cell.one().val()), zel.PartMask(part_grid, 1)
    assert occ.count() == s.sum() and mask.count() == p.sum() and (mask.rows(), mask.cols()) == p.shape
    assert mask.bits().shape == (mask.rows(), mask.words()) and not mask.bits().flags.writeable
    fit = occ.fitMap(mask)
    for r, c in itertools.product(range(s.shape[0] - p.shape[0] + 1), range(s.shape[1] - p.shape[1] + 1)):
        expect = brute_fits(s, p, r, c)
        assert occ.fitsAt(mask, r, c) == expect and fit.cells[r, c] == (0 if expect else 1)
        overlap = int((s[r:r + p.shape[0], c:c + p.shape[1]] & p).sum())
        assert occ.overlap(mask, r, c) == overlap
    for corner, direction in itertools.product(zel.NestCorner, zel.NestDirection):
        assert occ.firstFit(mask, corner, direction) == fit.getFirstCellLocation(0, corner, direction)


def test_stamp_unstamp_and_write_back():
    sheet = grid_of([[0, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 0]])
    part = zel.PartMask(grid_of([[1, 1], [0, 1]]), 1)
    occ = zel.Occupancy(sheet, 1)
    found, row, col = occ.firstFit(part, zel.NestCorner.FirstRowFirstColumn, zel.NestDirection.RowByRow)
    assert found and not occ.fitsAt(part, 0, 0) and (row, col) == (0, 1)
    occ.stamp(part, row, col)
    out = zel.Cellmap(sheet, zel.DoNotCopyCellValues, 0)
    occ.writeTo(out, 5)
    assert out.cells.tolist() == [[0, 5, 5, 0], [0, 5, 5, 0], [0, 0, 0, 0]]
    occ.unstamp(part, row, col)
    occ.writeTo(out, 1)
    np.testing.assert_array_equal(out.cells, sheet.cells)
    with pytest.raises(ValueError):
        occ.writeTo(zel.Cellmap(UNIT, 2, 2, 0), 1)
    assert occ.placementShift(part, 1, 2) == (2.0, 1.0)


def test_dilation_keeps_a_gap():
    part = zel.PartMask(grid_of([[1]]), 1)
    assert zel.dilationMargin(0.0, UNIT) == 0 and zel.dilationMargin(1.5, UNIT) == 2
    grown = zel.dilated(part, 1.5, UNIT)
    assert (grown.rows(), grown.cols(), grown.minXLoc()) == (5, 5, -2)
    with pytest.raises(ValueError):
        zel.dilated(part, -1.0, UNIT)


shapely_geometry = pytest.importorskip("shapely.geometry")

RING = [(0.0, 0.0), (4.0, 0.0), (4.0, 4.0), (0.0, 4.0)]
HOLE = [(1.0, 1.0), (2.0, 1.0), (2.0, 2.0), (1.0, 2.0)]


@pytest.mark.parametrize("shape, holes", [
    (lambda: shapely_geometry.Polygon(RING, [HOLE]), 1),
    (lambda: shapely_geometry.Polygon([(x, y, 5.0) for x, y in RING]), 0),  # z dropped
    (lambda: np.array(RING), 0),
    (lambda: RING, 0),
    (lambda: zel.Polygon(RING, [HOLE]), 1),
])
def test_polygons_from_shapes_and_back(shape, holes):
    polygon = zel.Polygon.from_shapely(shape())
    assert len(polygon.holes) == holes
    assert zel.area(polygon) == pytest.approx(16.0 - holes)
    back = polygon.to_shapely()
    assert isinstance(back, shapely_geometry.Polygon) and back.area == pytest.approx(16.0 - holes)
    assert len(back.interiors) == holes and back.exterior.coords[0][:2] == (0.0, 0.0)


@pytest.mark.parametrize("shape, error", [
    (lambda: shapely_geometry.MultiPolygon([shapely_geometry.Polygon(RING)]), TypeError),
    (lambda: shapely_geometry.LineString(RING), TypeError),
    (lambda: shapely_geometry.Polygon(), ValueError),
    (lambda: np.zeros((4, 4)), TypeError),
    (lambda: np.zeros(6), TypeError),
    (lambda: "square", ValueError),
    (lambda: [], ValueError),
])
def test_shapes_that_are_no_polygon(shape, error):
    with pytest.raises(error):
        zel.Polygon.from_shapely(shape())
