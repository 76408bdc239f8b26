"""Shared fixtures: a unit resolution and grids written as literal rows."""
import numpy as np
import pytest

import zel


@pytest.fixture
def res():
    return zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default)


def grid_of(rows, res=None, minXLoc=0, minYLoc=0):
    """A Cellmap whose row 0 is rows[0] (the smallest y), as the tests write them."""
    res = res or zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default)
    return zel.Cellmap(res, np.array(rows, dtype=np.uint64), minXLoc, minYLoc)


@pytest.fixture
def sheet():
    # Row 0 first. Two pieces touching only at a corner (one 8-connected
    # piece), a separate bar, and a value with its own layer bit.
    return grid_of([
        [1, 1, 0, 0, 0, 0],
        [1, 0, 0, 0, 4, 4],
        [0, 1, 0, 0, 0, 0],
        [0, 1, 0, 2, 2, 0],
        [0, 0, 0, 0, 0, 0],
    ])


def random_grid(rng, rows, cols, density=0.3, values=(1,)):
    cells = np.where(rng.random((rows, cols)) < density, rng.choice(values, (rows, cols)), 0)
    return grid_of(cells.astype(np.uint64))
