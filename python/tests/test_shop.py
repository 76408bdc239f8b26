"""zel.nest on shop jobs and drawings, zel.write_dxf and zel.write_svg; each
nest passes the exact check on the job's flattened outlines, the DXF is read
back with ezdxf when it is installed."""
import pathlib

import pytest

import zel
from exact_check import open_ring, overlap_area, placed, signed_area, triangles

SHOP = pathlib.Path(__file__).resolve().parents[2] / "data" / "shop"
pytestmark = pytest.mark.skipif(not hasattr(zel, "nest"), reason="built without the nesting engine")


def check_solution(instance, solution, eps=1e-6):
    """The exact check for pieces with holes: every outline inside the strip
    or its sheet, demands kept, and no two pieces sharing area, counted as
    outline against outline less what falls into either's holes."""
    items = {item["id"]: item for item in instance["items"]}
    sheets = "sheet_width" in solution
    width = solution["sheet_width"] if sheets else solution["strip_length"]
    height = solution["sheet_height"] if sheets else instance["strip_height"]
    pieces, counts = [], {}
    for p in solution["placements"]:
        data = items[p["item"]]["shape"]["data"]
        rings = [placed(open_ring(r), p["rotation"], p["x"], p["y"]) for r in [data["outer"]] + data["inner"]]
        assert all(-eps <= x <= width + eps and -eps <= y <= height + eps for x, y in rings[0]), p
        box = (min(x for x, _ in rings[0]), min(y for _, y in rings[0]), max(x for x, _ in rings[0]), max(y for _, y in rings[0]))
        pieces.append(([triangles(r) for r in rings], abs(signed_area(rings[0])), p.get("sheet", 0), box))
        counts[p["item"]] = counts.get(p["item"], 0) + 1
    for item in instance["items"]:
        assert counts.get(item["id"], 0) <= item["demand"] if sheets else counts[item["id"]] == item["demand"]
    for i, (a, area_a, sheet_a, box_a) in enumerate(pieces):
        for b, area_b, sheet_b, box_b in pieces[:i]:
            apart = box_a[2] <= box_b[0] or box_b[2] <= box_a[0] or box_a[3] <= box_b[1] or box_b[3] <= box_a[1]
            if sheet_a != sheet_b or apart:
                continue
            shared = overlap_area(a[0], b[0]) - sum(overlap_area(a[0], h) for h in b[1:]) \
                - sum(overlap_area(h, b[0]) for h in a[1:]) + sum(overlap_area(g, h) for g in a[1:] for h in b[1:])
            assert shared <= eps * min(area_a, area_b), "two pieces overlap"


def test_nest_a_job_file_and_write_it(tmp_path):
    job = SHOP / "job.json"
    solution = zel.nest(job, iterations=100, time=60)
    check_solution(zel.job_instance(job), solution)
    zel.write_dxf(tmp_path / "nest.dxf", job, solution)
    zel.write_svg(tmp_path / "nest.svg", job, solution)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["nest.dxf", "nest.svg"]
    assert 'height="150mm"' in (tmp_path / "nest.svg").read_text()
    ezdxf = pytest.importorskip("ezdxf")
    doc = ezdxf.readfile(tmp_path / "nest.dxf")
    labels = [e for e in doc.modelspace() if e.dxf.layer == "LABELS"]
    assert len(labels) == len(solution["placements"]) == 15
    assert {e.dxftype() for e in doc.modelspace() if e.dxf.layer == "PARTS"} >= {"ARC", "CIRCLE", "SPLINE", "ELLIPSE"}


def test_nest_drawings_onto_sheets(tmp_path):
    drawings = [SHOP / "gasket.svg", str(SHOP / "leaf.dxf")]
    solution = zel.nest(drawings, iterations=50, sheet=(80, 45))
    assert len(solution["placements"]) == 2
    job = {"parts": [{"file": str(d)} for d in drawings], "sheet": {"width": 80, "height": 45}}
    check_solution(zel.job_instance(job), solution)
    zel.write_dxf(tmp_path / "sheet.dxf", drawings, solution, sheet=0)
    assert (tmp_path / "sheet.dxf").read_text().count("\nLABELS\n") >= 1


def test_bad_drawings_name_file_and_line(tmp_path):
    bad = tmp_path / "bad.dxf"
    bad.write_text("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n")
    with pytest.raises(zel.ShopInputError, match=r"bad\.dxf:5: a contour does not close"):
        zel.nest([bad], sheet=(10, 10))
    with pytest.raises(ValueError):
        zel.write_dxf(tmp_path / "x.dxf", [bad], {"placements": [], "strip_height": 1})
    assert not (tmp_path / "x.dxf").exists()
