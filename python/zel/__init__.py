"""Raster geometry for nesting: grids of 64-bit cells (Cellmap) over a model
plane, the exact placement layer (Polygon, Occupancy) and the nesting engine
(nest, placed). Names and argument orders are those of the C++ library
(namespace ZEL); Cellmap.cells is a numpy view of a grid's cells. zel.data
finds the benchmark instances that come with the package; zel.batch runs
many nests on a Dask cluster (python3 -m zel.batch --help)."""
from ._zel import *  # noqa: F401,F403  (the compiled module, whole)
from ._zel import __version__  # noqa: F401
from . import data  # noqa: F401
