"""zel.nest: solutions that an exact check of their own accepts."""
import itertools
import json
import os
import pathlib
import signal
import threading

import numpy as np
import pytest

import zel
from exact_check import check_solution, overlap_area, signed_area, triangles

pytestmark = pytest.mark.skipif(not hasattr(zel, "nest"), reason="built without the nesting engine")

DATA = pathlib.Path(__file__).resolve().parents[2] / "data" / "nesting"

SMALL = {
    "name": "small",
    "strip_height": 10.0,
    "items": [
        {"id": 0, "demand": 3, "allowed_orientations": [0.0, 90.0, 180.0, 270.0],
         "shape": {"type": "simple_polygon", "data": [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3], [0, 0]]}},
        {"id": 1, "demand": 4, "allowed_orientations": [0.0],
         "shape": {"type": "simple_polygon", "data": [[0, 0], [3, 0], [3, 3], [0, 3], [0, 0]]}},
        {"id": 2, "demand": 2, "allowed_orientations": [0.0, 180.0],
         "shape": {"type": "simple_polygon", "data": [[-1, -1], [2, -1], [-1, 3], [-1, -1]]}},
    ],
}


def test_the_check_itself():
    ell = [(0, 0), (4, 0), (4, 1), (1, 1), (1, 3), (0, 3), (0, 2)]
    assert sum(abs(signed_area(list(t))) for t in triangles(ell)) == pytest.approx(6.0)
    square = triangles([(0, 0), (2, 0), (2, 2), (0, 2)])
    assert overlap_area(square, triangles([(1, 1), (3, 1), (3, 3), (1, 3)])) == pytest.approx(1.0)
    assert overlap_area(square, triangles([(2, 0), (4, 0), (4, 2), (2, 2)])) == 0.0  # touching
    solution = {"strip_length": 3.0, "density": 0.6, "placements": [
        {"item": 1, "rotation": 0.0, "x": 0.0, "y": 0.0}, {"item": 1, "rotation": 0.0, "x": 0.0, "y": 2.0}]}
    instance = {"strip_height": 5.0, "items": [dict(SMALL["items"][1], demand=2)]}
    with pytest.raises(AssertionError, match="overlap"):
        check_solution(instance, solution)


def test_nest_a_dict_deterministically():
    first = zel.nest(SMALL, time=30.0, iterations=300, seed=3)
    assert first["instance"] == "small" and len(first["placements"]) == 9
    assert check_solution(SMALL, first) == pytest.approx(first["density"])
    assert zel.nest(SMALL, time=30.0, iterations=300, seed=3) == first  # the iteration bound fixes the result
    assert zel.nest(SMALL, time=1e300, iterations=300, seed=3) == first  # a huge time is no deadline, not an overflow


def test_nest_a_file(tmp_path):
    path = DATA / "fu.json" if (DATA / "fu.json").exists() else tmp_path / "small.json"
    if not path.exists():
        path.write_text(json.dumps(SMALL))
    solution = zel.nest(path, improve=False, threads=2)
    check_solution(json.loads(path.read_text()), solution)
    assert zel.nest(str(path), improve=False)["placements"]


def test_nest_onto_sheets():
    solution = zel.nest(SMALL, sheet=(8.0, 6.0), improve=False)
    assert solution["sheets_used"] >= 2 and all("sheet" in p for p in solution["placements"])
    check_solution(SMALL, solution)
    with pytest.raises(ValueError, match="sheet must be"):
        zel.nest(SMALL, sheet=(8.0,))


def test_bad_instances():
    broken = json.loads(json.dumps(SMALL))
    broken["items"][0]["demand"] = 0
    with pytest.raises(zel.NestInputError, match="demand") as error:
        zel.nest(broken, time=1.0)
    assert isinstance(error.value, ValueError)
    with pytest.raises(FileNotFoundError):
        zel.nest("/nonexistent/instance.json")
    with pytest.raises(zel.NestInputError):
        zel.nest({"name": "x"})


@pytest.mark.parametrize("arguments, error, message", [
    ({"threads": 0}, ValueError, "threads must be from 1 to 256"),
    ({"threads": 257}, ValueError, "threads must be from 1 to 256"),
    ({"threads": -1}, ValueError, "threads must be from 1 to 256"),
    ({"time": float("nan")}, ValueError, "time must be a finite"),
    ({"time": float("inf")}, ValueError, "time must be a finite"),
    ({"time": -1.0}, ValueError, "time must be a finite"),
    ({"rowsAcross": 4}, ValueError, "rowsAcross must be 0"),
    ({"rowsAcross": 5000}, ValueError, "rowsAcross must be 0"),
    ({"progress": 5}, TypeError, "progress must be a callable"),
    ({"sheet": "8x6"}, TypeError, "sheet must be"),
    ({"sheet": (8.0, 6.0, -1)}, ValueError, "sheet count"),
    ({"sheet": ("8", 6.0)}, TypeError, "sheet width must be a number"),
    ({"sheet": (8.0, 6.0, 2.5)}, TypeError, "sheet count must be a whole number"),
    ({"spacing": -1.0}, ValueError, "spacing"),  # NestInputError
])
def test_arguments_are_checked(arguments, error, message):
    with pytest.raises(error, match=message):
        zel.nest(SMALL, improve=False, **arguments)


def as_json_shape(points, holes=()):
    return {"type": "polygon", "data": {"outer": [list(p) for p in points], "inner": [list(map(list, h)) for h in holes]}}


L_SHAPE = [(0, 0), (4, 0), (4, 1), (1, 1), (1, 3), (0, 3)]
SQUARE = [(0, 0), (3, 0), (3, 3), (0, 3)]
FRAME = ([(0, 0), (5, 0), (5, 5), (0, 5)], [[(2, 2), (3, 2), (3, 3), (2, 3)]])  # no piece fits the hole


def shaped_instance(make):
    """The same instance with each item's shape given by make(outer, holes)."""
    return {"name": "shapes", "strip_height": 10.0, "items": [
        {"id": 0, "demand": 3, "allowed_orientations": [0.0, 90.0], "shape": make(L_SHAPE, [])},
        {"id": 1, "demand": 2, "allowed_orientations": [0.0], "shape": make(SQUARE, [])},
        {"id": 2, "demand": 1, "allowed_orientations": [0.0], "shape": make(*FRAME)},
    ]}


def test_shapes_given_as_shapely_numpy_or_polygons_nest_alike():
    shapely_geometry = pytest.importorskip("shapely.geometry")
    reference_instance = shaped_instance(as_json_shape)
    reference = zel.nest(reference_instance, time=30.0, iterations=200, seed=2)
    forms = [
        lambda outer, holes: shapely_geometry.Polygon(outer, holes),
        lambda outer, holes: zel.Polygon(outer, holes),
        lambda outer, holes: np.array(outer, dtype=np.float64) if not holes else zel.Polygon(outer, holes),
    ]
    for make in forms:
        instance = shaped_instance(make)
        instance["items"][0]["demand"] = np.int64(3)  # numpy numbers are taken as numbers
        assert zel.nest(instance, time=30.0, iterations=200, seed=2) == reference
    check_shaped(reference_instance, reference)


def check_shaped(instance, solution):
    """The exact check on outlines only, as exact_check reads them: the
    frame's hole (1 x 1, too small for any piece) is filled there, so its
    area counts in the density the check recomputes."""
    filled = json.loads(json.dumps(instance))
    for item in filled["items"]:
        item["shape"] = {"type": "simple_polygon", "data": item["shape"]["data"]["outer"]}
    hole = 1.0 / (solution["strip_length"] * instance["strip_height"])
    check_solution(filled, dict(solution, density=solution["density"] + hole))


def test_placed_gives_the_pieces_where_they_lie():
    shapely_geometry = pytest.importorskip("shapely.geometry")
    instance = shaped_instance(as_json_shape)
    solution = zel.nest(instance, time=30.0, iterations=200, seed=5)
    check_shaped(instance, solution)
    pieces = zel.placed(instance, solution)
    assert len(pieces) == len(solution["placements"]) == 6
    areas = {0: 6.0, 1: 9.0, 2: 24.0}
    strip = shapely_geometry.box(0, 0, solution["strip_length"], instance["strip_height"]).buffer(1e-9)
    for piece, p in zip(pieces, solution["placements"]):
        assert piece.area == pytest.approx(areas[p["item"]]) and strip.contains(piece)
    for i, j in itertools.combinations(range(len(pieces)), 2):
        assert pieces[i].intersection(pieces[j]).area < 1e-9
    with pytest.raises(ValueError, match="names item 7"):
        zel.placed(instance, {"placements": [{"item": 7, "rotation": 0.0, "x": 0.0, "y": 0.0}]})
    with pytest.raises(TypeError, match="placement 0 x must be a number"):
        zel.placed(instance, {"placements": [{"item": 1, "rotation": 0.0, "x": "left", "y": 0.0}]})
    with pytest.raises(ValueError, match="placement 0 item must be from 0"):
        zel.placed(instance, {"placements": [{"item": -1, "rotation": 0.0, "x": 0.0, "y": 0.0}]})


def test_a_sheet_override_keeps_the_defects():
    shapely_geometry = pytest.importorskip("shapely.geometry")
    defect = [(0, 0), (8, 0), (8, 4), (0, 4)]
    instance = dict(SMALL, sheet={"width": 8.0, "height": 6.0, "defects": [defect]})
    solution = zel.nest(instance, sheet=(8.0, 10.0), improve=False)
    assert solution["sheet_height"] == 10.0
    check_solution(SMALL, solution)
    blocked = shapely_geometry.Polygon(defect)
    pieces = zel.placed(instance, solution)
    assert pieces and all(piece.intersection(blocked).area < 1e-9 for piece in pieces)
    # Without the defect the bottom of the sheet is used.
    plain = zel.nest(SMALL, sheet=(8.0, 10.0), improve=False)
    check_solution(SMALL, plain)
    assert any(piece.intersection(blocked).area > 0.1 for piece in zel.placed(SMALL, plain))


def test_progress_reports_reach_the_callback():
    reports = []
    solution = zel.nest(SMALL, time=2.5, seed=1, progress=reports.append)
    check_solution(SMALL, solution)
    assert reports and all(isinstance(r, zel.NestProgress) for r in reports)
    assert all(0.0 < r.density <= 1.0 and r.length > 0.0 and r.seconds > 0.0 for r in reports)
    assert [r.seconds for r in reports] == sorted(r.seconds for r in reports)
    assert "NestProgress(seconds=" in repr(reports[0])


def test_an_exception_in_progress_stops_the_run_with_the_best_layout():
    class Enough(Exception):
        pass

    def stop(report):
        raise Enough(report.density)

    with pytest.raises(Enough) as raised:
        zel.nest(SMALL, time=60.0, seed=1, progress=stop)
    assert check_solution(SMALL, raised.value.solution) > 0.0


def test_ctrl_c_stops_the_run_with_the_best_layout():
    # A real SIGINT from another thread, as a terminal's Ctrl-C arrives;
    # the search would otherwise run for a minute.
    timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt) as raised:
            zel.nest(SMALL, time=60.0, seed=1, threads=2)
    finally:
        timer.join()
    assert check_solution(SMALL, raised.value.solution) > 0.0
