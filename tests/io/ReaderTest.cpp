// The DXF reader on the sample drawings and on small hand-made ones: units,
// blocks, contours joined and nested, the outside flattening, and the
// placement transform with and without mirroring.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ShopSupport.h"

namespace {

using namespace shoptest;
using ZEL::ShopEntity;
using T = ShopEntity::Type;

ZEL::ShopDrawing read(const std::string& name, const ZEL::ShopReadOptions& options = {}) {
    return ZEL::readDrawingFile(sample(name), options);
}

std::size_t countOf(const std::vector<ShopEntity>& entities, T type) {
    std::size_t n = 0;
    for (const ShopEntity& e : entities) n += e.type == type;
    return n;
}

TEST(ShopReader, ReadsTheSampleParts) {
    struct Case {
        const char* file;
        std::size_t holes, entities;
        T type;  // one entity type the part must hold
        const char* ignored;
    };
    const Case cases[] = {
        {"bracket.dxf", 2, 6, T::LwPolyline, "TEXT"},
        {"leaf.dxf", 0, 2, T::Spline, nullptr},
        {"plate.dxf", 2, 3, T::Ellipse, "DIMENSION"},
        {"flange-r12.dxf", 3, 4, T::Polyline, nullptr},
        {"gasket.svg", 3, 17, T::Spline, "<text>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ZEL::ShopDrawing d = read(c.file);
        ASSERT_EQ(d.parts.size(), 1u);
        EXPECT_EQ(d.parts[0].outline.holes.size(), c.holes);
        EXPECT_EQ(d.parts[0].entities.size(), c.entities);
        EXPECT_GE(countOf(d.parts[0].entities, c.type), 1u);
        if (c.ignored) {
            EXPECT_EQ(d.ignored.at(c.ignored), 1u);
        }
    }
}

TEST(ShopReader, ScalesUnitsAndExpandsNestedBlocks) {
    // plate.dxf is drawn in cm: an ellipse 2.5 across its half major axis
    // and the block HOLES (two HOLE blocks 1 apart) inserted at (-0.5, 0)
    // turned by 30 degrees.
    const ZEL::ShopDrawing d = read("plate.dxf");
    const auto& e = d.parts[0].entities;
    ASSERT_EQ(e[0].type, T::Ellipse);
    EXPECT_NEAR(e[0].majorAxis.first, 25.0, 1e-12);
    ASSERT_EQ(e[1].type, T::Circle);
    EXPECT_NEAR(e[1].radius, 3.0, 1e-12);
    EXPECT_NEAR(dist(e[1].center, {-5, 0}), 0.0, 1e-12);
    EXPECT_NEAR(dist(e[2].center, {-5 + 10 * std::cos(kPi / 6), 10 * std::sin(kPi / 6)}), 0.0, 1e-12);
    // The job's unit in inches: 25 mm across.
    ZEL::ShopReadOptions inches;
    inches.units = "in";
    EXPECT_NEAR(read("plate.dxf", inches).parts[0].entities[0].majorAxis.first, 25.0 / 25.4, 1e-12);
    // Stated by the user over the file's $INSUNITS.
    ZEL::ShopReadOptions stated;
    stated.drawingUnits = "mm";
    EXPECT_NEAR(read("plate.dxf", stated).parts[0].entities[0].majorAxis.first, 2.5, 1e-12);
}

// Every point of every drawn curve lies in the flattened part (inside its
// outline, outside its holes, or on a ring) and within the chord tolerance
// of a ring; the area added stays below 0.1 % at the default tolerance.
TEST(ShopReader, FlattenedOutlinesHoldTheDrawnCurves) {
    for (const char* file : {"bracket.dxf", "leaf.dxf", "plate.dxf", "flange-r12.dxf", "gasket.svg"})
        for (double tol : {ZEL::kShopChordTolerance, 0.5}) {
            SCOPED_TRACE(std::string(file) + " tolerance " + std::to_string(tol));
            ZEL::ShopReadOptions options;
            options.chordTolerance = tol;
            const ZEL::ShopPart part = read(file, options).parts[0];
            const ZEL::Polygon& shape = part.outline;
            std::size_t outside = 0, far = 0;
            for (const ShopEntity& e : part.entities)
                for (const Point2& p : samples(e)) {
                    double nearest = ringDistance(p, shape.outer);
                    bool in = strictlyInside(p, shape.outer) || nearest <= 1e-9;
                    for (const auto& hole : shape.holes) {
                        const double d = ringDistance(p, hole);
                        nearest = std::fmin(nearest, d);
                        in = in && (!strictlyInside(p, hole) || d <= 1e-9);
                    }
                    outside += !in;
                    far += nearest > tol + 1e-9;
                }
            EXPECT_EQ(outside, 0u);
            EXPECT_EQ(far, 0u);
            const double added = (ZEL::area(shape) - part.drawnArea) / part.drawnArea;
            EXPECT_GE(added, 0.0);
            if (tol == ZEL::kShopChordTolerance) {
                EXPECT_LT(added, 1e-3);
            }
        }
}

TEST(ShopReader, ReadsSvgInItsUnitsWithYUp) {
    // gasket.svg: 80 mm wide over a viewBox 160 wide, its outline from x
    // 10 to 150 and y 10 to 70 (y down) in user units; each kind of
    // element and path command becomes the entity that keeps its curve.
    const ZEL::ShopPart part = read("gasket.svg").parts[0];
    const ZEL::Area box = ZEL::bounds(part.outline);
    EXPECT_NEAR(box[0].first, 5, 1e-2);
    EXPECT_NEAR(box[1].first, 75, 1e-2);
    EXPECT_NEAR(box[0].second, 5, 1e-2);
    EXPECT_NEAR(box[1].second, 35, 1e-2);
    const std::pair<T, std::size_t> counts[] = {{T::Line, 8}, {T::Arc, 5}, {T::Spline, 2}, {T::Circle, 1}, {T::Ellipse, 1}};
    for (const auto& [type, n] : counts) EXPECT_EQ(countOf(part.entities, type), n) << static_cast<int>(type);
    // The path's own id names its entities' layer.
    EXPECT_EQ(part.entities[0].layer, "outline");
    // The arc of the path's corner: radius 20 user units, 10 mm, y up.
    const auto arc = std::find_if(part.entities.begin(), part.entities.end(), [](const ShopEntity& e) { return e.type == T::Arc; });
    EXPECT_NEAR(arc->radius, 10.0, 1e-12);
    EXPECT_NEAR(dist(arc->center, {65, 25}), 0.0, 1e-12);
}

// A curve whose end tangent vanishes (a cusp) or that runs straight: few
// points, all of the drawn curve held.
TEST(ShopReader, FlattensCuspsAndStraightCurvesWithFewPoints) {
    const std::string cases[] = {"M0,0 C10,0 20,10 20,10 L0,10 z", "M0,0 C5,0 15,0 20,0 L20,10 L0,10 z",
                                 "M0,0 Q10,10 20,0 Q10,5 0,0 z"};
    for (const std::string& d : cases) {
        SCOPED_TRACE(d);
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20mm\" viewBox=\"0 0 20 10\"><path d=\"" + d + "\"/></svg>";
        const ZEL::ShopPart part = ZEL::readSvg(svg, "cusp.svg", {}).parts.at(0);
        EXPECT_LT(part.outline.outer.size(), 200u);
        for (const ShopEntity& e : part.entities)
            for (const Point2& p : samples(e))
                EXPECT_TRUE(strictlyInside(p, part.outline.outer) || ringDistance(p, part.outline.outer) <= 1e-9);
    }
}

TEST(ShopReader, JoinsLooseEndsWithinTheTolerance) {
    // A square of four lines whose last corner misses by 0.004; a circle
    // inside it is a hole, a square inside that circle a part of its own.
    const std::string text = dxfText(lineEntity(0, 0, 10, 0) + lineEntity(10, 10, 10, 0) + lineEntity(10, 10, 0, 10) +
                                     lineEntity(0, 10, 0.004, 0) + circleEntity(5, 5, 4) +
                                     polylineEntity({{{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}}}));
    const ZEL::ShopDrawing d = ZEL::readDxf(text, "square.dxf", {});
    ASSERT_EQ(d.parts.size(), 2u);
    EXPECT_EQ(d.parts[0].name, "square#1");
    EXPECT_EQ(d.parts[0].outline.holes.size(), 1u);
    EXPECT_EQ(d.parts[0].entities.size(), 5u);
    EXPECT_EQ(d.parts[1].outline.holes.size(), 0u);
    EXPECT_NEAR(d.parts[1].drawnArea, 4.0, 1e-9);
    ZEL::ShopReadOptions strict;
    strict.joinTolerance = 0.001;
    try {
        ZEL::readDxf(text, "square.dxf", strict);
        FAIL() << "an open contour was accepted";
    } catch (const ZEL::ShopInputError& e) {
        EXPECT_EQ(std::string(e.what()), "square.dxf:41: a contour does not close: its end at (0.004, 0) meets no "
                                         "other end within 0.001 (the contour starts at (0, 0))");
    }
}

// The placement transform, mirror included, applied to each kind of curve:
// every drawn point of the original, moved by the placement, lies on the
// moved entity, and its ends are the moved ends (swapped where a mirror
// reverses the direction).
TEST(ShopTransform, MovesEveryCurveWithItsPlacement) {
    ShopEntity arc;
    arc.type = T::Arc;
    arc.center = {3, 1};
    arc.radius = 2;
    arc.startAngle = 20;
    arc.endAngle = 250;
    ShopEntity ellipse;
    ellipse.type = T::Ellipse;
    ellipse.center = {-1, 2};
    ellipse.majorAxis = {3, 1};
    ellipse.ratio = 0.4;
    ellipse.startParam = 0.5;
    ellipse.endParam = 4.0;
    ShopEntity polyline;
    polyline.type = T::LwPolyline;
    polyline.points = {{0, 0}, {4, 0}, {4, 3}};
    polyline.bulges = {0.5, -1.5, 0};
    ShopEntity spline;
    spline.type = T::Spline;
    spline.degree = 2;
    spline.points = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};
    spline.knots = {0, 0, 0, 0.5, 1, 1, 1};
    spline.weights = {1, 2, 0.5, 1};
    const ZEL::ShopTransform transforms[] = {{0, 0, 0, false}, {90, 5, -2, false}, {37, 1, 2, false},
                                             {0, 0, 0, true},  {90, 5, -2, true},  {211, -3, 4, true}};
    for (const ShopEntity* e : {&arc, &ellipse, &polyline, &spline})
        for (const ZEL::ShopTransform& t : transforms) {
            SCOPED_TRACE("type " + std::to_string(static_cast<int>(e->type)) + " rotation " + std::to_string(t.rotation) +
                         (t.mirror ? " mirrored" : ""));
            const ShopEntity moved = ZEL::transformed(*e, t);
            EXPECT_EQ(moved.type, e->type);
            const std::vector<Point2> before = samples(*e, 100), after = samples(moved, 1000);
            double worst = 0;
            for (const Point2& p : before) {
                double nearest = INFINITY;
                for (std::size_t i = 0; i + 1 < after.size(); ++i)
                    nearest = std::fmin(nearest, segmentDistance(placed(p, t), after[i], after[i + 1]));
                worst = std::fmax(worst, nearest);
            }
            EXPECT_LT(worst, 1e-5);
            const Point2 start = placed(before.front(), t), end = placed(before.back(), t);
            const bool reverses = t.mirror && (e->type == T::Arc || e->type == T::Ellipse);
            EXPECT_LT(dist(after.front(), reverses ? end : start), 1e-9);
            EXPECT_LT(dist(after.back(), reverses ? start : end), 1e-9);
        }
}

}  // namespace
