#!/usr/bin/python3
"""Writes the shop's sample drawings with ezdxf (Debian python3-ezdxf):
python3 make.py in this folder. Each file holds one part."""
import ezdxf


def new(version="R2000", units=4):
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = units
    return doc, doc.modelspace()


# A bracket: a polyline with a rounded corner (a bulge), a round hole, a
# slot drawn as loose lines and arcs, and a text that the reader ignores.
doc, msp = new()
msp.add_lwpolyline([(0, 0, 0, 0, 0), (80, 0, 0, 0, 0), (80, 40, 0, 0, 0.41421356), (60, 60, 0, 0, 0), (0, 60, 0, 0, 0)],
                   format="xyseb", close=True)
msp.add_circle((20, 20), 6)
msp.add_line((40, 15), (55, 15))
msp.add_arc((55, 20), 5, -90, 90)
msp.add_line((55, 25), (40, 25))
msp.add_arc((40, 20), 5, 90, 270)
msp.add_text("BRACKET", dxfattribs={"insert": (5, 50), "height": 4})
doc.saveas("bracket.dxf")

# A leaf: a cubic spline over a straight edge.
doc, msp = new()
msp.add_open_spline([(0, 0), (10, 30), (40, 30), (50, 0)], degree=3)
msp.add_line((50, 0), (0, 0))
doc.saveas("leaf.dxf")

# An oval plate in centimetres: an ellipse with two holes from a block of
# a block, inserted turned and scaled.
doc, msp = new(units=5)
msp.add_ellipse((0, 0), major_axis=(2.5, 0), ratio=0.6)
hole = doc.blocks.new("HOLE")
hole.add_circle((0, 0), 0.3)
pair = doc.blocks.new("HOLES")
pair.add_blockref("HOLE", (0, 0))
pair.add_blockref("HOLE", (1, 0))
msp.add_blockref("HOLES", (-0.5, 0), dxfattribs={"rotation": 30, "xscale": 1, "yscale": 1})
msp.add_linear_dim(base=(0, -2), p1=(-2.5, 0), p2=(2.5, 0)).render()
doc.saveas("plate.dxf")

# A flange as R12 writes it: a POLYLINE with arcs, circles for the bolt holes.
doc, msp = new("R12", units=4)
msp.add_polyline2d([(0, 0), (60, 0), (60, 30), (0, 30)], close=True,
                   dxfattribs={"flags": 1}).vertices[1].dxf.bulge = 0.5
for x in (12, 30, 48):
    msp.add_circle((x, 15), 4)
doc.saveas("flange-r12.dxf")
