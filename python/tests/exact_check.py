"""An exact check of strip-packing solutions, independent of the library:
pieces counted against demands, rotations allowed, outlines inside the strip,
no two overlapping by more than a tiny area (ear-clipped triangles clipped
against each other), density recomputed."""
import math


def signed_area(ring):
    return 0.5 * sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]))


def open_ring(points):
    ring = [tuple(map(float, p)) for p in points]
    if len(ring) > 1 and ring[0] == ring[-1]:
        ring.pop()
    return ring


def placed(ring, rotation, dx, dy, mirror=False):
    """The ring mirrored (x to -x) when asked, then turned about (0, 0), then moved."""
    c, s = math.cos(math.radians(rotation)), math.sin(math.radians(rotation))
    if mirror:
        ring = [(-x, y) for x, y in ring[::-1]]
    return [(c * x - s * y + dx, s * x + c * y + dy) for x, y in ring]


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def triangles(ring):
    """Ear clipping of a simple polygon (either winding); collinear points go first."""
    pts = ring if signed_area(ring) > 0 else ring[::-1]
    pts = [p for k, p in enumerate(pts) if cross(pts[k - 1], p, pts[(k + 1) % len(pts)]) != 0]
    idx = list(range(len(pts)))
    out = []
    guard = 0
    while len(idx) > 3 and guard < 10 * len(pts) ** 2:
        guard += 1
        for k in range(len(idx)):
            a, b, c = pts[idx[k - 1]], pts[idx[k]], pts[idx[(k + 1) % len(idx)]]
            if cross(a, b, c) <= 0:
                continue
            if any(cross(a, b, p) >= 0 and cross(b, c, p) >= 0 and cross(c, a, p) >= 0
                   for j, p in enumerate(pts) if j in idx and p not in (a, b, c)):
                continue
            out.append((a, b, c))
            del idx[k]
            break
        else:
            break
    out.append(tuple(pts[i] for i in idx[:3]))
    return out


def clip(subject, convex):
    """Sutherland-Hodgman: subject polygon clipped by a counter-clockwise convex one."""
    out = list(subject)
    for a, b in zip(convex, convex[1:] + convex[:1]):
        if not out:
            break
        src, out = out, []
        for p, q in zip(src, src[1:] + src[:1]):
            pin, qin = cross(a, b, p) >= 0, cross(a, b, q) >= 0
            if pin:
                out.append(p)
            if pin != qin:
                d = (q[0] - p[0], q[1] - p[1])
                e = (b[0] - a[0], b[1] - a[1])
                t = ((a[0] - p[0]) * e[1] - (a[1] - p[1]) * e[0]) / (d[0] * e[1] - d[1] * e[0])
                out.append((p[0] + t * d[0], p[1] + t * d[1]))
    return out


def overlap_area(tris_a, tris_b):
    total = 0.0
    for ta in tris_a:
        for tb in tris_b:
            if (max(p[0] for p in ta) <= min(p[0] for p in tb) or max(p[0] for p in tb) <= min(p[0] for p in ta) or
                    max(p[1] for p in ta) <= min(p[1] for p in tb) or max(p[1] for p in tb) <= min(p[1] for p in ta)):
                continue
            piece = clip(list(ta), list(tb))
            if len(piece) >= 3:
                total += abs(signed_area(piece))
    return total


def check_solution(instance, solution, eps=1e-6):
    """Raises AssertionError naming the first fault; returns the recomputed
    density. On rectangular stock (solution["stock"] present: the sizes by
    bin id) pieces are checked per sheet (bin, copy) and may be left out,
    never placed beyond demand; the utilisation is over the used sheets'
    area. Mirrored placements need the item's allowed_mirror; an item
    without allowed_orientations takes any rotation."""
    items = {item["id"]: item for item in instance["items"]}
    stock = {s["bin"]: (s["width"], s["height"]) for s in solution.get("stock", [])}
    counts = {}
    outlines = []
    for p in solution["placements"]:
        item = items[p["item"]]
        counts[p["item"]] = counts.get(p["item"], 0) + 1
        if "allowed_orientations" in item:
            assert any(abs((p["rotation"] - r) % 360.0) < 1e-9 or abs((p["rotation"] - r) % 360.0 - 360.0) < 1e-9
                       for r in item["allowed_orientations"]), f"rotation {p['rotation']} of item {p['item']}"
        assert not p.get("mirror") or item.get("allowed_mirror"), f"item {p['item']} mirrored"
        if stock:
            length, height = stock[p["bin"]]
        else:
            height, length = instance["strip_height"], solution["strip_length"]
        ring = placed(open_ring(item["shape"]["data"]), p["rotation"], p["x"], p["y"], p.get("mirror", False))
        for x, y in ring:
            assert -eps <= x <= length + eps and -eps <= y <= height + eps, f"item {p['item']} leaves the strip"
        outlines.append((ring, triangles(ring), (p.get("bin", 0), p.get("copy", 0))))
    for item in instance["items"]:
        placed_count = counts.get(item["id"], 0)
        assert placed_count <= item["demand"] if stock else placed_count == item["demand"], \
            f"item {item['id']}: {placed_count} placed"
    for (ra, ta, sa), (rb, tb, sb) in ((outlines[i], outlines[j]) for i in range(len(outlines)) for j in range(i)):
        tiny = eps * min(abs(signed_area(ra)), abs(signed_area(rb)))
        assert sa != sb or overlap_area(ta, tb) <= tiny, "two pieces overlap"
    area = sum(abs(signed_area(ring)) for ring, _, _ in outlines)
    if stock:
        used = sum(stock[b][0] * stock[b][1] for b, _ in {sheet for _, _, sheet in outlines})
        density, reported = area / used, solution["utilisation"]
    else:
        density, reported = area / (solution["strip_length"] * instance["strip_height"]), solution["density"]
    assert abs(density - reported) < 1e-6, (density, reported)
    return density
