"""zel.nest: solutions that an exact check of their own accepts."""
import json
import pathlib

import pytest

import zel
from exact_check import check_solution, open_ring, overlap_area, placed, signed_area, triangles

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
    assert solution["unplaced"] == [] and len(solution["sheets"]) == solution["bins_used"]
    check_solution(SMALL, solution)
    with pytest.raises(ValueError, match="sheet must be"):
        zel.nest(SMALL, sheet=(8.0,))


def test_shop_options_pass_through():
    job = json.loads(json.dumps(SMALL))
    job["items"][0]["allowed_mirror"] = True
    del job["items"][2]["allowed_orientations"]  # any rotation
    job["items"].append({"id": 9, "demand": 1, "allowed_orientations": [0.0],
                         "shape": {"type": "simple_polygon", "data": [[0, 0], [30, 0], [30, 30], [0, 30]]}})
    solution = zel.nest(job, sheet=[(8.0, 6.0), (20.0, 20.0, 1)], margin=0.25, part_in_part=False, iterations=50)
    assert solution["unplaced"] == [{"item": 9, "count": 1, "reason": "fits no sheet of the stock"}]
    assert {p["bin"] for p in solution["placements"]} <= {0, 1}
    assert len(solution["placements"]) == 9
    check_solution(job, solution)
    for p in solution["placements"]:  # the margin from every edge
        length, height = {s["bin"]: (s["width"], s["height"]) for s in solution["stock"]}[p["bin"]]
        ring = placed(open_ring(job["items"][[i["id"] for i in job["items"]].index(p["item"])]["shape"]["data"]),
                      p["rotation"], p["x"], p["y"], p.get("mirror", False))
        assert all(0.25 - 1e-9 <= x <= length - 0.25 + 1e-9 and 0.25 - 1e-9 <= y <= height - 0.25 + 1e-9
                   for x, y in ring)


def test_nest_onto_a_hide():
    hide = {"name": "hide", "items": [dict(SMALL["items"][1], demand=2, min_quality=1)],
            "bins": [{"id": 3, "stock": 1, "cost": 2.5,
                      "shape": {"type": "simple_polygon", "data": [[0, 0], [7, 0], [7, 4], [0, 4]]},
                      "zones": [{"quality": 1, "shape": {"type": "simple_polygon",
                                                         "data": [[3, 0], [4, 0], [4, 4], [3, 4]]}}]}]}
    solution = zel.nest(hide, improve=False)
    assert solution["bins_used"] == 1 and solution["cost"] == 2.5 and solution["unplaced"] == []
    assert all(p["bin"] == 3 and p["copy"] == 0 for p in solution["placements"])
    with pytest.raises(zel.NestInputError, match="min_quality 2 is met by no zone"):
        zel.nest(dict(hide, items=[dict(SMALL["items"][1], min_quality=2)]))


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
    broken = json.loads(json.dumps(SMALL))
    broken["items"][0]["allowed_mirror"] = "yes"
    with pytest.raises(zel.NestInputError, match="allowed_mirror: not true or false"):
        zel.nest(broken)
    with pytest.raises(zel.NestInputError, match="margin: must be a number"):
        zel.nest(SMALL, margin=-1.0)
