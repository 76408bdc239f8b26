#!/usr/bin/python3
"""zel-nest's DXF read back by ezdxf, an independent reader: a job of the
sample drawings (one part each) is nested, and the nest's PARTS layer must
hold, placement by placement, each drawing's entities (blocks exploded)
moved by the placement with ezdxf's own transforms: the same types, the
same counts, the same geometry. Labels and the strip outline on their own
layers, $INSUNITS set.

usage: ezdxf_round_trip.py ZEL_NEST DATA_DIR WORK_DIR"""
import json
import math
import os
import subprocess
import sys

import ezdxf
from ezdxf.math import Matrix44

CURVES = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE"}
MM = {0: 1.0, 1: 25.4, 4: 1.0, 5: 10.0, 6: 1000.0}
TOL = 1e-6


def exploded(entities):
    for e in entities:
        if e.dxftype() == "INSERT":
            yield from exploded(e.virtual_entities())
        elif e.dxftype() in CURVES:
            yield e


def close(a, b):
    return all(abs(x - y) <= TOL for x, y in zip(a, b)) and len(a) == len(b)


def angle_close(a, b, turn):
    return abs(math.remainder(a - b, turn)) <= TOL


def same(a, b):
    """Whether the two entities are one curve written alike."""
    t = a.dxftype()
    if t != b.dxftype():
        return f"{t} against {b.dxftype()}"
    if t == "LINE":
        ok = close(a.dxf.start, b.dxf.start) and close(a.dxf.end, b.dxf.end)
    elif t in ("CIRCLE", "ARC"):
        ok = close(a.dxf.center, b.dxf.center) and abs(a.dxf.radius - b.dxf.radius) <= TOL
        if t == "ARC":
            ok = ok and angle_close(a.dxf.start_angle, b.dxf.start_angle, 360) and \
                angle_close(a.dxf.end_angle, b.dxf.end_angle, 360)
    elif t == "ELLIPSE":
        ok = close(a.dxf.center, b.dxf.center) and close(a.dxf.major_axis, b.dxf.major_axis) and \
            abs(a.dxf.ratio - b.dxf.ratio) <= TOL and \
            angle_close(a.dxf.start_param, b.dxf.start_param, 2 * math.pi) and \
            angle_close(a.dxf.end_param, b.dxf.end_param, 2 * math.pi)
    elif t == "LWPOLYLINE":
        pa, pb = list(a.get_points("xyb")), list(b.get_points("xyb"))
        ok = a.closed == b.closed and len(pa) == len(pb) and all(close(p, q) for p, q in zip(pa, pb))
    elif t == "POLYLINE":
        va, vb = list(a.vertices), list(b.vertices)
        ok = a.is_closed == b.is_closed and len(va) == len(vb) and all(
            close(p.dxf.location, q.dxf.location) and abs(p.dxf.bulge - q.dxf.bulge) <= TOL for p, q in zip(va, vb))
    elif t == "SPLINE":
        ok = a.dxf.degree == b.dxf.degree and close(list(a.knots), list(b.knots)) and \
            len(a.control_points) == len(b.control_points) and \
            all(close(p, q) for p, q in zip(a.control_points, b.control_points))
    else:
        ok = False
    return None if ok else f"{t} differs: {a.dxfattribs()} against {b.dxfattribs()}"


def main():
    command, data, work = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    os.makedirs(work, exist_ok=True)
    files = ["bracket.dxf", "leaf.dxf", "plate.dxf", "flange-r12.dxf"]
    job = {"parts": [{"file": os.path.join(data, f), "demand": 2, "allowed_orientations": [0, 90, 180, 270]}
                     for f in files], "strip_height": 130}
    job_path = os.path.join(work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    nest, solution = os.path.join(work, "nest.dxf"), os.path.join(work, "solution.json")
    subprocess.run([command, job_path, "--iterations", "200", "--quiet", "--out", nest, "--out", solution], check=True)

    doc = ezdxf.readfile(nest)
    auditor = doc.audit()
    failures = [f"audit: {e.message}" for e in auditor.errors]
    if doc.header.get("$INSUNITS") != 4:
        failures.append(f"$INSUNITS {doc.header.get('$INSUNITS')}")
    layers = {}
    for e in doc.modelspace():
        layers.setdefault(e.dxf.layer, []).append(e)
    placements = json.load(open(solution))["placements"]
    written = layers.get("PARTS", [])
    expected = []
    for p in placements:
        drawing = ezdxf.readfile(os.path.join(data, files[p["item"]]))
        scale = MM[drawing.header.get("$INSUNITS", 0)]
        move = Matrix44.chain(Matrix44.scale(scale), Matrix44.z_rotate(math.radians(p["rotation"])),
                              Matrix44.translate(p["x"], p["y"], 0))
        for e in exploded(drawing.modelspace()):
            copy = e.copy()
            copy.transform(move)
            expected.append(copy)
    if len(written) != len(expected):
        failures.append(f"{len(written)} entities on PARTS, {len(expected)} expected")
    count = lambda es: sorted((t, sum(1 for e in es if e.dxftype() == t)) for t in {e.dxftype() for e in es})
    if count(written) != count(expected):
        failures.append(f"types and counts {count(written)} against {count(expected)}")
    for a, b in zip(written, expected):
        fault = same(a, b)
        if fault:
            failures.append(fault)
    labels = layers.get("LABELS", [])
    if len(labels) != len(placements) or any(e.dxftype() != "TEXT" for e in labels):
        failures.append(f"{len(labels)} labels for {len(placements)} placements")
    if [e.dxftype() for e in layers.get("SHEETS", [])] != ["LWPOLYLINE"]:
        failures.append("the strip is not outlined once on SHEETS")
    for f in failures[:20]:
        print(f)
    print(f"{len(written)} entities of {len(placements)} placements compared: "
          f"{'ok' if not failures else str(len(failures)) + ' faults'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
