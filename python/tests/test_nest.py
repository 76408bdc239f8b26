"""zel.nest: solutions that an exact check of their own accepts."""
import json
import pathlib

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
