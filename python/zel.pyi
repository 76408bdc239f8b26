"""Raster geometry for nesting: grids of 64-bit cells (Cellmap) over a model
plane, and the operations a nesting application runs on them.

Names and argument orders are those of the C++ library (namespace ZEL).
Conventions of the bindings:

- Wherever a Cell is expected, an int in [0, 2**64) or a CellRef works too.
- Point2 is a tuple (x, y); Area a tuple ((x0, y0), (x1, y1)); 64-bit masks
  (std::bitset<64>) are ints.
- Output arguments keep their C++ place: pass their starting value (None for a
  grid, a list to append to; trailing ones have defaults) and the function
  returns (result, outputs in argument order), each output as the C++ function
  left it (so as passed on Failure).
- C++ exceptions arrive as IndexError (out of range), ValueError (length
  errors, bad values), RuntimeError (runtime errors), MemoryError, with the
  library's messages. An exception raised in a Python callable reaches the
  caller as itself, with the outputs left as they were.
- Calls marked "releases the GIL" let other Python threads run meanwhile; run
  them on different grids side by side.
"""

import enum
import os
from typing import Any, Callable, List, Optional, Sequence, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

from . import data as data  # the benchmark instances that come with the package

__version__: str  # the library's version, as ZEL_VERSION

Point2 = Tuple[float, float]
Area = Tuple[Point2, Point2]
CellLike = Union["Cell", "CellRef", int]
Run = Tuple[int, "Cell"]
PathLike = Union[str, bytes, "os.PathLike[str]"]
ShapeLike = Any  # a shapely Polygon, or an (n, 2) array or sequence of (x, y) points

# ---- enumerations (enum.IntEnum; unnamed numbers are accepted as ints) -----

class ErrorStatus(enum.IntEnum):
    Success = 0
    Failure = 1
    UnsupportedStrategy = 3

class MapStrategy(enum.IntEnum):
    """Rounding of a model length divided by the resolution value, and the
    square cell X covers (in units of that value): Round [X-1/2, X+1/2),
    Floor [X, X+1), Ceil (X-1, X]."""
    Round = 0
    Ceil = 1
    Floor = 2

class BBoxStrategy(enum.IntEnum):
    Default = 0
    Tight = 1
    Padded = 2

class CellSize(enum.IntEnum):
    Fine = 0
    Optimal = 1
    Coarse = 2

class NestCorner(enum.IntEnum):
    LastRowFirstColumn = 0
    LastRowLastColumn = 1
    FirstRowFirstColumn = 2
    FirstRowLastColumn = 3

class NestDirection(enum.IntEnum):
    RowByRow = 0
    ColumnByColumn = 1

class MaskStrategy(enum.IntEnum):
    Horizontal = 1
    Vertical = 2
    HorizontalAlternate = 3
    VerticalAlternate = 4

class CircularCheckTolarance(enum.IntEnum):
    """Band 0 is None_ (None is a Python keyword); CircularCheckTolarance['None'] names it too."""
    None_ = 0
    Within2Percent = 1
    Within4Percent = 2
    Within6Percent = 4

class CircularCheckLogic(enum.IntEnum):
    WeightedSteepPenalty = 0
    UnweightedInside = 1
    WeightedPlainPenalty = 2

kSideBeforeFirstRow: int  # 0x10
kSideAfterLastRow: int  # 0x08
kSideBeforeFirstColumn: int  # 0x04
kSideAfterLastColumn: int  # 0x02
kAllSides: int  # 0x1E

# ---- cells, points, resolutions ----------------------------------------------

class _CellMembers:
    @overload
    def val(self) -> int:
        """The bits as an unsigned 64-bit number."""
    @overload
    def val(self, value: int) -> None:
        """Replaces all 64 bits."""
    def bitset(self) -> int: ...
    def set(self, bit: int, value: bool) -> None:
        """Sets or clears one bit; IndexError 'invalid bitset position' outside [0, 64)."""
    def test(self, bit: int) -> bool: ...
    def reset(self) -> None: ...
    def all(self) -> bool: ...
    def any(self) -> bool:
        """At least one bit set: the cell is filled."""
    def none(self) -> bool: ...
    def isEmpty(self) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __lt__(self, other: CellLike) -> bool: ...
    def __iand__(self, other: CellLike) -> "_CellMembers": ...
    def __ior__(self, other: CellLike) -> "_CellMembers": ...
    def __int__(self) -> int: ...
    def __index__(self) -> int: ...

class Cell(_CellMembers):
    """One grid cell: 64 independent layer flags. Empty when no bit is set."""
    @overload
    def __init__(self) -> None: ...
    @overload
    def __init__(self, value: int) -> None: ...
    @overload
    def __init__(self, ref: "CellRef") -> None: ...
    @staticmethod
    def zero() -> "Cell": ...
    @staticmethod
    def one() -> "Cell":
        """All 64 bits set, not the value 1."""

class CellRef(_CellMembers):
    """A cell inside a Cellmap (from getCell, getRow, getCells, forEachCell):
    writes change the grid. Keeps the grid alive and names element `index` of
    its cell array; after the array is replaced it names whatever cell now has
    that index (IndexError past the end), never freed memory."""
    @property
    def index(self) -> int: ...
    @property
    def grid(self) -> "Cellmap": ...
    def cell(self) -> Cell:
        """A copy as a Cell value."""

class AliveCell:
    """A point (x, y) in model units with the value it deposits when rasterised."""
    def __init__(self, x: float, y: float, value: int) -> None: ...
    def xLoc(self) -> float: ...
    def yLoc(self) -> float: ...
    def value(self) -> Cell: ...
    def dist(self, other: "AliveCell") -> float: ...
    def __eq__(self, other: object) -> bool: ...
    def __lt__(self, other: "AliveCell") -> bool: ...

class Resolution:
    """Side length of one square cell in model units and its rounding rules."""
    def __init__(self, value: float, mapStrategy: Union[MapStrategy, int], bboxStrategy: Union[BBoxStrategy, int]) -> None: ...
    def value(self) -> float: ...
    def mapStrategy(self) -> Union[MapStrategy, int]: ...
    def bboxStrategy(self) -> Union[BBoxStrategy, int]: ...
    def apply(self, length: float) -> int:
        """Cells a model length maps to (rounded by the map strategy, saturated)."""
    def roundQuotient(self, quotient: float) -> float: ...

class ResolutionUtil:
    kMaximumRowsOrColumnsInFineCellmap: int  # 1024
    kMaximumRowsOrColumnsInOptimalCellmap: int  # 512
    kMaximumRowsOrColumnsInCoarseCellmap: int  # 256
    @overload
    @staticmethod
    def calculateResolution(area: Area, size: Union[CellSize, int]) -> float: ...
    @overload
    @staticmethod
    def calculateResolution(areas: Sequence[Area], largestOnly: bool, size: Union[CellSize, int]) -> float: ...

class GlobalInterface:
    """RuntimeError 'Multiple GlobalInterface being created' for a second one."""
    def __init__(self) -> None: ...
    @staticmethod
    def get() -> Optional["GlobalInterface"]: ...

class RGB:
    red: int
    green: int
    blue: int
    def __init__(self, red: int, green: int, blue: int) -> None: ...

class DebugSettings:
    @staticmethod
    def getEmptyCellColour() -> RGB: ...
    @staticmethod
    def getFileName(name: str, exactName: bool) -> str: ...

class DoNotCopyCellValues_t: ...

DoNotCopyCellValues: DoNotCopyCellValues_t

# ---- the grid ----------------------------------------------------------------

class Cellmap:
    """rows() x cols() cells, row-major; row 0 holds the smallest y, column 0 the
    smallest x. `cells` is a numpy view of them."""
    @overload
    def __init__(self, res: Resolution, rows: int, cols: int, fill: int) -> None: ...
    @overload
    def __init__(self, res: Resolution, rows: int, cols: int, minXLoc: int, minYLoc: int, fill: int) -> None: ...
    @overload
    def __init__(self, res: Resolution, rows: int, cols: int, minXLoc: int, minYLoc: int, xOrigin: float,
                 yOrigin: float, xLength: float, yLength: float, fill: int) -> None: ...
    @overload
    def __init__(self, res: Resolution, xOrigin: float, yOrigin: float, xLength: float, yLength: float,
                 fill: int) -> None: ...
    @overload
    def __init__(self, res: Resolution, points: Sequence[AliveCell], countPoints: bool) -> None: ...
    @overload
    def __init__(self, other: "Cellmap") -> None: ...
    @overload
    def __init__(self, other: "Cellmap", tag: DoNotCopyCellValues_t, fill: int) -> None: ...
    @overload
    def __init__(self, res: Resolution, cells: npt.ArrayLike, minXLoc: int = 0, minYLoc: int = 0) -> None:
        """A copy of a 2-D array of non-negative integers (row 0 first) at the
        given offsets, with the geometry of the offsets constructor. ValueError
        for another shape or a negative value, TypeError for other dtypes."""

    @property
    def cells(self) -> npt.NDArray[np.uint64]:
        """Writable uint64 view of shape (rows, cols) over the grid's own memory
        (no copy); it keeps the grid alive.

        padd, negativePadd, trim, reSize, rotate90, rotate, and
        CellmapUtils.makeOriginSame / the two-grid mergeCellmaps (on their
        first grid) replace the cell array: an array taken before is detached,
        it keeps the old cells (valid memory, now owned by the array) and no
        longer belongs to the grid; take .cells again. Everything else works in
        place and the view follows. While a Python callable of an operation on
        the grid runs, or a GIL-releasing call reads it, those operations raise
        RuntimeError instead."""
    @property
    def cellsAddress(self) -> int:
        """Address of the first cell of the grid's own array (0 without cells)."""
    def __array__(self, dtype: object = None) -> np.ndarray: ...
    def __and__(self, other: "Cellmap") -> bool:
        """C++ operator&&; RuntimeError 'Cellmaps Dont match!' for different sizes."""
    def __or__(self, other: "Cellmap") -> bool:
        """C++ operator||; RuntimeError "Cellmaps Don't match!" for different sizes."""

    def res(self) -> Resolution: ...
    def rows(self) -> int: ...
    def cols(self) -> int: ...
    @overload
    def minXLoc(self) -> int: ...
    @overload
    def minXLoc(self, v: int) -> None: ...
    @overload
    def minYLoc(self) -> int: ...
    @overload
    def minYLoc(self, v: int) -> None: ...
    def maxXLoc(self) -> int: ...
    def maxYLoc(self) -> int: ...
    def cenXLoc(self) -> int: ...
    def cenYLoc(self) -> int: ...
    def xOrigin(self) -> float: ...
    def yOrigin(self) -> float: ...
    def dMinXLoc(self) -> float: ...
    def dMinYLoc(self) -> float: ...
    def xLength(self) -> float: ...
    def yLength(self) -> float: ...
    def dMaxXLoc(self) -> float: ...
    def dMaxYLoc(self) -> float: ...
    def cellLoc(self, row: int, col: int) -> Point2: ...
    def index(self, row: int, col: int) -> int: ...
    def loc(self, i: int) -> Tuple[int, int]: ...
    def firstRowIndex(self) -> int: ...
    def firstColIndex(self) -> int: ...
    def lastRowIndex(self) -> int: ...
    def lastColIndex(self) -> int: ...
    def numCells(self) -> int: ...

    @overload
    def getCell(self, i: int) -> CellRef:
        """IndexError when i >= numCells()."""
    @overload
    def getCell(self, row: int, col: int) -> CellRef:
        """IndexError outside the grid."""
    def forEachCell(self, visitor: Callable[[CellRef], object]) -> None:
        """visitor(CellRef) per cell in array order; its exception stops the walk."""

    def blackAndWhite(self) -> ErrorStatus: ...
    def invert(self) -> ErrorStatus: ...
    def runMask(self, mask: CellLike) -> ErrorStatus: ...
    def selectMask(self, mask: CellLike) -> ErrorStatus: ...
    def selectOnlyIfMask(self, mask: CellLike) -> ErrorStatus: ...
    def numNonEmptyCells(self, mask: CellLike) -> int: ...
    def isBlank(self) -> bool: ...
    def isEntirelyFilled(self) -> bool: ...
    def isEmpty(self) -> bool: ...
    def getAliveCells(self, out: Optional[List[AliveCell]] = None) -> Tuple[ErrorStatus, List[AliveCell]]: ...

    @overload
    def padd(self, count: int, sides: int, fill: int) -> ErrorStatus:
        """count >= 0 lines of fill per chosen side; a negative count gives Failure."""
    @overload
    def padd(self, distance: float, sides: int, fill: int) -> ErrorStatus:
        """Extends each chosen side by the model distance |distance|."""
    @overload
    def negativePadd(self, count: int, sides: int) -> ErrorStatus: ...
    @overload
    def negativePadd(self, distance: float, sides: int) -> ErrorStatus: ...
    def trim(self, sides: int) -> ErrorStatus: ...
    @overload
    def reSize(self, rows: int, cols: int) -> bool: ...
    @overload
    def reSize(self, factor: float) -> bool: ...
    @overload
    def reSize(self, xFactor: float, yFactor: float) -> bool: ...
    def mirror(self, reverseRows: bool) -> ErrorStatus: ...
    def rotate90(self) -> ErrorStatus:
        """Exchanges rows and columns (reflection about the main diagonal)."""
    def rotate(self, angle: float) -> ErrorStatus:
        """Turns the shape by angle + pi radians about its centre."""
    def slice(self, rowBegin: int, rowEnd: int, colBegin: int, colEnd: int) -> Optional["Cellmap"]: ...

    def getRow(self, row: int) -> List[CellRef]: ...
    def getCol(self, col: int) -> List[CellRef]: ...
    def getCells(self, rowBegin: int, rowEnd: int, colBegin: int, colEnd: int) -> List[CellRef]: ...
    def getAdjecentCells(self, row: int, col: int, distance: int) -> List[CellRef]: ...
    def getCentroid(self, mask: int) -> Tuple[int, int]: ...
    def getAdjustedCentroid(self, mask: int) -> Tuple[int, int]: ...
    def numNonEmptyColumns(self, mask: CellLike) -> int: ...
    def numNonEmptyRows(self, mask: CellLike) -> int: ...

    def getEmptySpaces(self, partRows: int, partCols: int) -> bool:
        """Marks gaps too small for the part in place (1 across, 2 down). Releases the GIL."""
    def getFitCells(self, partRows: int, partCols: int) -> "Cellmap":
        """A new fit map; 0 marks a candidate for the part's first cell (a coarse
        filter: it vouches for the first row, first column and far corner only).
        Releases the GIL."""
    def getFirstCellLocation(self, value: CellLike, corner: Union[NestCorner, int],
                             direction: Union[NestDirection, int], row: int = 0,
                             col: int = 0) -> Tuple[bool, int, int]:
        """(found, row, col); row and col as passed when nothing matches."""

class StructuringElement(Cellmap):
    @overload
    def __init__(self, grid: Cellmap, cenRow: int, cenCol: int) -> None: ...
    @overload
    def __init__(self, res: Resolution, rows: int, cols: int, minXLoc: int, minYLoc: int, fill: int,
                 cenRow: int, cenCol: int) -> None: ...
    @overload
    def __init__(self, other: "StructuringElement") -> None: ...
    def getSECen_Row(self) -> int: ...
    def getSECen_Col(self) -> int: ...
    def setSECen(self, row: int, col: int) -> None: ...
    def setSECen_Row(self, row: int) -> None: ...
    def setSECen_Col(self, col: int) -> None: ...

CellPairFunction = Callable[[Cell, Cell], CellLike]
CellValueFunction = Callable[[Cell], int]
TaskRunner = Union[None, int, Callable[[int, Callable[[int], None]], object]]
"""None: the plain form. n >= 1: the tasks run on n threads started for the
call. runner(count, task): must call task(0) .. task(count - 1); task(i)
runs without the GIL, so the runner may use its own threads. Tasks it leaves
out run on the calling thread afterwards; a task called after the runner
returned raises RuntimeError."""

class _NamedCellOperation:
    def __init__(self) -> None: ...
    def __call__(self, a: CellLike, b: CellLike) -> Cell: ...

class CellAnd(_NamedCellOperation):
    """a AND b. Passed as both callables of a StructuringElementOperation, named
    operations make diff and reduce run word-parallel (same results)."""
class CellOr(_NamedCellOperation):
    """a OR b."""
class CellXor(_NamedCellOperation):
    """a XOR b."""
class CellAndNot(_NamedCellOperation):
    """a AND NOT b."""

class StructuringElementOperation(Cellmap):
    """apply(grid cell, element cell) and accumulate(running, partial) may be any
    Python callables returning a Cell or an int, or named cell operations
    (CellAnd(), CellOr(), ...), which run word-parallel."""
    @overload
    def __init__(self, element: StructuringElement, apply: Union[CellPairFunction, _NamedCellOperation],
                 accumulate: Union[CellPairFunction, _NamedCellOperation]) -> None: ...
    @overload
    def __init__(self, other: "StructuringElementOperation") -> None: ...
    def applyStructuringElement(self, window: Sequence[CellRef], result: CellLike) -> Tuple[ErrorStatus, Cell]: ...
    def diff(self, input: Optional[Cellmap], strategy: Union[MaskStrategy, int], out: Optional[Cellmap] = None,
             runner: TaskRunner = None) -> Tuple[ErrorStatus, Optional[Cellmap]]:
        """Releases the GIL (Python callables take it for each call)."""
    def reduce(self, input: Optional[Cellmap], strategy: Union[MaskStrategy, int], out: Optional[Cellmap] = None,
               runner: TaskRunner = None) -> Tuple[ErrorStatus, Optional[Cellmap]]: ...
    def isAlmostSame(self, other: Optional[Cellmap]) -> bool: ...
    def overlaping(self, other: Optional[Cellmap]) -> bool: ...
    def getSECen_Row(self) -> int: ...
    def getSECen_Col(self) -> int: ...

SectionResult = Tuple[int, Optional[Cellmap], Optional[Cellmap], List[Run]]

class CellmapUtils:
    """Static operations; an unusable grid (None, no cells, 0 rows or columns)
    gives ErrorStatus.Failure with the outputs as passed."""

    class CircularStructuralElementType(enum.IntEnum):
        Uniform = 0
        Graded = 1
        UniformSigned = 2
        GradedSigned = 3

    @staticmethod
    def addAliveCell(list: List[AliveCell], x: float, y: float, value: int) -> None: ...
    @staticmethod
    def getCellmapForArea(grid: Optional[Cellmap], area: Area) -> Optional[Cellmap]: ...
    @staticmethod
    def transpose(source: Optional[Cellmap], result: Optional[Cellmap] = None) -> Tuple[ErrorStatus, Optional[Cellmap]]: ...
    @staticmethod
    def wrap(source: Optional[Cellmap], result: Optional[Cellmap] = None) -> Tuple[ErrorStatus, Optional[Cellmap]]: ...
    @staticmethod
    def unwrap(source: Optional[Cellmap], result: Optional[Cellmap],
               useLongerSide: bool) -> Tuple[ErrorStatus, Optional[Cellmap]]: ...
    @overload
    @staticmethod
    def makeCircularStructuralElement(res: Resolution, rows: int, cols: int, value: int,
                                      type: Union["CellmapUtils.CircularStructuralElementType", int],
                                      out: Optional[StructuringElement] = None) -> Tuple[ErrorStatus, Optional[StructuringElement]]: ...
    @overload
    @staticmethod
    def makeCircularStructuralElement(res: Resolution, size: int, value: int,
                                      type: Union["CellmapUtils.CircularStructuralElementType", int],
                                      out: Optional[StructuringElement] = None) -> Tuple[ErrorStatus, Optional[StructuringElement]]: ...
    @staticmethod
    def makeCenterSame(reference: Optional[Cellmap], moved: Optional[Cellmap]) -> ErrorStatus: ...
    @staticmethod
    def makeOriginSame(first: Optional[Cellmap], second: Optional[Cellmap]) -> ErrorStatus:
        """Pads both in place (their cell arrays are replaced)."""
    @overload
    @staticmethod
    def isSame(first: Optional[Cellmap], second: Optional[Cellmap], difference: Optional[Cellmap], same: bool,
               stopAtFirstDifference: bool) -> Tuple[ErrorStatus, Optional[Cellmap], bool]:
        """Releases the GIL."""
    @overload
    @staticmethod
    def isSame(first: Optional[Cellmap], second: Optional[Cellmap], same: bool,
               stopAtFirstDifference: bool) -> Tuple[ErrorStatus, bool]: ...
    @staticmethod
    def contains(first: Optional[Cellmap], second: Optional[Cellmap], oneContainsOther: bool = False,
                 secondContainsFirst: bool = False) -> Tuple[ErrorStatus, bool, bool]: ...
    @staticmethod
    def isFungible(first: Optional[Cellmap], second: Optional[Cellmap], fungible: bool = False,
                   secondContainsFirst: bool = False) -> Tuple[ErrorStatus, bool, bool]: ...
    @staticmethod
    def isOverlapping(first: Optional[Cellmap], second: Optional[Cellmap],
                      overlapping: bool = False) -> Tuple[ErrorStatus, bool]: ...
    @staticmethod
    def isHZSymmetric(grid: Optional[Cellmap], symmetric: bool, difference: Optional[Cellmap],
                      stopAtFirstDifference: bool) -> Tuple[ErrorStatus, bool, Optional[Cellmap]]: ...
    @staticmethod
    def isVLSymmetric(grid: Optional[Cellmap], symmetric: bool, difference: Optional[Cellmap],
                      stopAtFirstDifference: bool) -> Tuple[ErrorStatus, bool, Optional[Cellmap]]: ...
    @staticmethod
    def isSymmetric(grid: Optional[Cellmap], symmetry: int, difference: Optional[Cellmap],
                    stopAtFirstDifference: bool) -> Tuple[ErrorStatus, int, Optional[Cellmap]]: ...
    @staticmethod
    def getConsecutiveCountValuesInCellmap(source: Optional[Cellmap],
                                           runs: Optional[List[Run]] = None) -> Tuple[ErrorStatus, List[Run]]: ...
    @staticmethod
    def getHZReducedCellmap(source: Optional[Cellmap], out: Optional[Cellmap] = None) -> Tuple[ErrorStatus, Optional[Cellmap]]: ...
    @staticmethod
    def findUniqueSectionHZ(source: Optional[Cellmap], result: Optional[SectionResult], shiftLimit: int,
                            neighbourhoodDistance: int) -> Tuple[ErrorStatus, SectionResult]:
        """Releases the GIL."""
    @staticmethod
    def getUniqueSectionFilledCellmap(source: Optional[Cellmap],
                                      out: Optional[Cellmap] = None) -> Tuple[ErrorStatus, Optional[Cellmap]]: ...
    @staticmethod
    def splitIntoUniqueCellmaps(source: Optional[Cellmap],
                                grids: Optional[List[Cellmap]] = None) -> Tuple[ErrorStatus, List[Cellmap]]: ...
    @staticmethod
    def explodeCellmapIntoConnectedLoops(source: Optional[Cellmap], labels: Optional[Cellmap] = None,
                                         runner: TaskRunner = None) -> Tuple[ErrorStatus, Optional[Cellmap]]:
        """8-connected piece numbers as cell values. Releases the GIL."""
    @staticmethod
    def fillConvexCellmapRow(grid: Optional[Cellmap], fill: CellLike) -> ErrorStatus: ...
    @staticmethod
    def fillConvexCellmapColumn(grid: Optional[Cellmap], fill: CellLike) -> ErrorStatus: ...
    @staticmethod
    def fillConvexCellmap(grid: Optional[Cellmap]) -> ErrorStatus: ...
    @staticmethod
    def isolateEdgeCellsInRow(grid: Optional[Cellmap]) -> ErrorStatus: ...
    @staticmethod
    def isolateEdgeCellsInColumn(grid: Optional[Cellmap]) -> ErrorStatus: ...
    @staticmethod
    def isolateEdgeCellsOfConvexCellmap(grid: Optional[Cellmap]) -> ErrorStatus: ...
    @staticmethod
    def isCircular(cellmap: Optional[Cellmap], isCircle: bool, score: float,
                   tolerance: Union[CircularCheckTolarance, int], logic: Union[CircularCheckLogic, int],
                   everyCellMask: CellLike, singleCellMask: CellLike) -> Tuple[ErrorStatus, bool, float, Union[CircularCheckTolarance, int]]: ...
    @overload
    @staticmethod
    def mergeCellmaps(grids: Sequence[Optional[Cellmap]]) -> Optional[Cellmap]: ...
    @overload
    @staticmethod
    def mergeCellmaps(target: Optional[Cellmap], source: Optional[Cellmap]) -> ErrorStatus:
        """Pads target in place (its cell array is replaced) and ORs source in."""

# ---- diagnostics -------------------------------------------------------------

@overload
def to_Hex(grid: Cellmap) -> str: ...
@overload
def to_Hex(point: AliveCell) -> str: ...
@overload
def to_Hex(cell: CellLike) -> str: ...
@overload
def to_Int(grid: Cellmap) -> str: ...
@overload
def to_Int(cell: CellLike) -> str: ...
@overload
def to_string(point: AliveCell) -> str: ...
@overload
def to_string(cell: CellLike) -> str: ...
def dumpCellmapBMP(cellmap: Cellmap, path: PathLike) -> bool:
    """Releases the GIL."""
def dumpHeatmapBMP(cellmap: Cellmap, path: PathLike, heat: CellValueFunction) -> bool: ...
def dumpCellmap(cellmap: Optional[Cellmap], name: str, exactName: bool) -> bool: ...
def dumpHeatmap(cellmap: Optional[Cellmap], name: str, heat: CellValueFunction, exactName: bool) -> bool: ...

# ---- exact placement: polygons, packed occupancy, spacing --------------------

class Polygon:
    """Outer ring and holes in model units, lists of (x, y); closed or not,
    either winding. `outer` and `holes` read and assign as whole lists."""
    outer: List[Point2]
    holes: List[List[Point2]]
    def __init__(self, outer: Sequence[Point2] = ..., holes: Sequence[Sequence[Point2]] = ...) -> None: ...
    @staticmethod
    def from_shapely(shape: Union["Polygon", ShapeLike]) -> "Polygon":
        """From a shapely Polygon (exterior and interiors), a zel.Polygon or an
        (n, 2) array of points. TypeError for other geometries, ValueError for
        an empty ring."""
    def to_shapely(self) -> Any:
        """As a shapely Polygon."""

def rotated(polygon: Polygon, degrees: float) -> Polygon:
    """Turned counter-clockwise about (0, 0)."""
def translated(polygon: Polygon, dx: float, dy: float) -> Polygon: ...
def area(polygon: Polygon) -> float:
    """Outer area minus the holes."""
def bounds(polygon: Polygon) -> Area: ...
def rasterisePolygon(res: Resolution, polygon: Polygon, value: int) -> Optional[Cellmap]:
    """The smallest grid on res's lattice holding value in every cell whose
    square meets the interior (raster non-overlap implies exact non-overlap);
    None for bad input. Releases the GIL."""

class PartMask:
    """One orientation of a part as packed bits (a cell belongs when cell & mask != 0)."""
    def __init__(self, part: Cellmap, mask: int) -> None: ...
    def rows(self) -> int: ...
    def cols(self) -> int: ...
    def minXLoc(self) -> int: ...
    def minYLoc(self) -> int: ...
    def test(self, row: int, col: int) -> bool: ...
    def count(self) -> int: ...
    def words(self) -> int: ...
    def bits(self) -> npt.NDArray[np.uint64]:
        """Read-only (rows, words) view of the packed rows."""

def dilationMargin(gap: float, res: Resolution) -> int:
    """ceil(gap / value); ValueError for a negative or NaN gap."""
def dilated(part: PartMask, gap: float, res: Resolution) -> PartMask:
    """The mask grown so that parts placed with it keep at least gap in exact geometry."""

class Occupancy:
    """A sheet's occupied cells as packed bits, with exact whole-part queries."""
    def __init__(self, sheet: Cellmap, mask: int) -> None: ...
    def rows(self) -> int: ...
    def cols(self) -> int: ...
    def test(self, row: int, col: int) -> bool: ...
    def count(self) -> int: ...
    def fitsAt(self, part: PartMask, row: int, col: int) -> bool: ...
    def overlap(self, part: PartMask, row: int, col: int) -> int: ...
    def fitMap(self, part: PartMask) -> Optional[Cellmap]:
        """0 where the part fits, 1 where not. Releases the GIL."""
    def firstFit(self, part: PartMask, corner: Union[NestCorner, int], direction: Union[NestDirection, int],
                 row: int = 0, col: int = 0) -> Tuple[bool, int, int]:
        """(found, row, col), in getFirstCellLocation's order. Releases the GIL."""
    def stamp(self, part: PartMask, row: int, col: int) -> None: ...
    def unstamp(self, part: PartMask, row: int, col: int) -> None: ...
    def writeTo(self, sheet: Cellmap, value: int) -> None:
        """ValueError for a grid of another size."""
    def placementShift(self, part: PartMask, row: int, col: int) -> Point2: ...

# ---- the nesting engine (when built with ZEL_BUILD_NEST) ---------------------

class NestInputError(ValueError):
    """An instance the engine refuses; the message names the fault."""

class NestProgress:
    """A progress report of nest: the best result so far."""
    @property
    def seconds(self) -> float: ...
    @property
    def length(self) -> float: ...
    @property
    def density(self) -> float: ...
    @property
    def iterations(self) -> int: ...

def nest(instance: Union[PathLike, dict, Sequence[PathLike]], *, time: float = 10.0, seed: int = 1, threads: int = 1,
         iterations: int = 0, spacing: Optional[float] = None, rowsAcross: int = 0, improve: bool = True,
         sheet: Optional[Union[Sequence[float], Sequence[Sequence[float]]]] = None,
         progress: Optional[Callable[[NestProgress], object]] = None,
         margin: Optional[float] = None, part_in_part: Optional[bool] = None) -> dict:
    """Nests a strip-packing instance (a path to its JSON file, or a dict of
    that form whose items' 'shape' may also be a shapely Polygon, a
    zel.Polygon or an (n, 2) array of points) and returns the solution dict
    {'instance', 'strip_height', 'strip_length', 'density', 'placements':
    [{'item', 'rotation', 'x', 'y'}]}: each outline rotated by `rotation`
    degrees about (0, 0), then moved by (x, y), lies in the strip and
    overlaps no other. time (finite, >= 0) bounds the improvement (seconds);
    iterations > 0 bounds it in moves, so that a seed gives the same result on
    every run; threads (1 to 256) run searches side by side; spacing is the
    least gap between pieces (None: the instance's); rowsAcross the cells
    across the strip (0: chosen, else 8 to 4096); improve=False keeps the
    constructive placement; sheet=(width, height[, count]), or a list of such
    sizes, nests onto sheets instead (as an instance with 'sheet' or 'bins'
    does: the solution then has 'bins_used', 'cost', 'utilisation', 'sheets'
    and 'unplaced', and each placement its 'sheet', 'bin' and 'copy'); margin
    is the least gap to the edges, holes and defects, part_in_part=False keeps
    the holes of placed pieces free (None: the instance's). Mirrored
    placements carry 'mirror': True (the outline mirrored x to -x before the
    rotation). progress is called about once a second with a NestProgress.
    Ctrl-C or an exception from progress stops the search and is raised with
    the best layout so far as its `solution` attribute (None when there was
    none).
    instance may also be a shop job (a job file, or a dict with "parts",
    files relative to the working folder) or DXF/SVG drawings (a path or a
    list of paths, each part demand 1, with sheet=); see job_instance.
    Releases the GIL for the whole search."""
def placed(instance: Union[PathLike, dict], solution: dict) -> List[Any]:
    """Each placed piece of the solution as a shapely Polygon in strip or
    sheet coordinates, in the order of solution['placements']."""
def defaultInstance() -> dict:
    """The built-in instance of zel-nest (jakobs1)."""

# ---- the shop's drawings in and out (zel::io, built with the engine) ---------

class ShopInputError(ValueError):
    """A drawing or job that cannot be read; the message is FILE:LINE: what."""

def job_instance(job: Union[PathLike, dict, Sequence[PathLike]]) -> dict:
    """The instance dict zel.nest makes of a job file, job dict or drawings:
    the parts' outlines flattened on the outside, the job's other keys as
    they are."""
def write_dxf(path: PathLike, job: Union[PathLike, dict, Sequence[PathLike]], solution: dict, *,
              sheet_gap: float = -1.0, sheet: int = -1) -> None:
    """Writes the nest `solution` of `job` (as given to zel.nest) as DXF for
    CAM: the drawn entities moved by their placements on layer PARTS, labels
    on LABELS, the strip or sheets on SHEETS. sheet >= 0 writes one sheet."""
def write_svg(path: PathLike, job: Union[PathLike, dict, Sequence[PathLike]], solution: dict, *,
              sheet_gap: float = -1.0, sheet: int = -1) -> None:
    """Writes the nest as an SVG for cutting (real units, y up, outlines
    only, a group with an id per part)."""
