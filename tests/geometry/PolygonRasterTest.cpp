// Polygon transforms and the exact conservative rasteriser, against literal
// grids and against Boost.Geometry cell-square overlaps on random polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/GeometryReference.h"
#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;
using namespace geomtest;

namespace {

Polygon ring(std::vector<Point2> outer, std::vector<std::vector<Point2>> holes = {}) {
    return Polygon{std::move(outer), std::move(holes)};
}

const Polygon kSquare = ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}});

// ---- transforms and measures -------------------------------------------

TEST(PolygonShape, AreaIsOuterMinusHolesInEitherWinding) {
    const Polygon p = ring({{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}});
    EXPECT_DOUBLE_EQ(area(p), 15.0);
    EXPECT_DOUBLE_EQ(area(ring({{0, 0}, {1, 0}})), 0.0);
    EXPECT_DOUBLE_EQ(area(Polygon{}), 0.0);
}

TEST(PolygonShape, QuarterTurnsAreExactAndOtherAnglesTurnCounterClockwise) {
    const Polygon p = ring({{1, 0}, {3, 0}, {3, 1}});
    EXPECT_EQ(rotated(p, 90).outer, (std::vector<Point2>{{-0.0, 1}, {-0.0, 3}, {-1, 3}}));
    EXPECT_EQ(rotated(p, -90).outer, rotated(p, 270).outer);
    EXPECT_EQ(rotated(p, 450).outer, rotated(p, 90).outer);
    EXPECT_EQ(rotated(p, 180).outer, (std::vector<Point2>{{-1, -0.0}, {-3, -0.0}, {-3, -1}}));
    const Polygon q = rotated(p, 30);
    EXPECT_NEAR(q.outer[0].first, std::cos(3.14159265358979323846 / 6), 1e-15);
    EXPECT_NEAR(q.outer[0].second, 0.5, 1e-15);
    EXPECT_NEAR(area(q), area(p), 1e-12);
}

TEST(PolygonShape, TranslatedAndBoundsCoverHoles) {
    const Polygon p = translated(ring({{0, 0}, {2, 0}, {1, 3}}, {{{0.5, 0.5}, {1, 0.5}, {1, 1}}}), 1.5, -2);
    EXPECT_EQ(p.outer, (std::vector<Point2>{{1.5, -2}, {3.5, -2}, {2.5, 1}}));
    EXPECT_EQ(p.holes[0][0], Point2(2, -1.5));
    const Area box = bounds(p);
    EXPECT_EQ(box[0], Point2(1.5, -2));
    EXPECT_EQ(box[1], Point2(3.5, 1));
    EXPECT_EQ(bounds(Polygon{})[1], Point2(0, 0));
}

// ---- literal rasters ------------------------------------------------------

struct LiteralCase {
    const char* name;
    Polygon polygon;
    MapStrategy strategy;
    Rows cells;
    std::int32_t minXLoc, minYLoc;
};

TEST(RasterisePolygon, LiteralCells) {
    const std::vector<LiteralCase> cases = {
        // Round: cell X spans [X - 1/2, X + 1/2]; a 2 x 2 square on integer
        // corners meets three cells per axis (the borders at +-1/2 and 3/2 cut it).
        {"square, round", kSquare, MapStrategy::Round, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0},
        // Floor: cell X spans [X, X + 1]: the square's sides lie on borders and
        // never fill the cells beyond them.
        {"square, floor", kSquare, MapStrategy::Floor, {{1, 1}, {1, 1}}, 0, 0},
        // Ceil: cell X spans [X - 1, X].
        {"square, ceil", kSquare, MapStrategy::Ceil, {{1, 1}, {1, 1}}, 1, 1},
        // A diagonal through cell corners: the cells it only touches at a
        // corner stay empty.
        {"triangle through corners", ring({{0, 0}, {3, 0}, {0, 3}}), MapStrategy::Floor,
         {{1, 1, 1}, {1, 1, 0}, {1, 0, 0}}, 0, 0},
        // The hole's cell is empty only where no interior reaches it.
        {"hole on borders", ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}), MapStrategy::Floor,
         {{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}, 0, 0},
        {"hole off borders", ring({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{{1, 1}, {2, 1}, {2, 1.9}, {1, 1.9}}}),
         MapStrategy::Floor, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0},
        // A sliver far thinner than a cell still fills every cell it crosses.
        {"sliver", ring({{0.25, 0.5}, {3.75, 0.5}, {3.75, 0.5 + 1.0 / 1024}}), MapStrategy::Floor, {{1, 1, 1, 1}}, 0, 0},
        // A figure of eight: signed area 0, yet both loops are covered; the
        // cells beside the crossing that neither loop reaches stay empty.
        {"figure of eight", ring({{0, 0}, {4, 4}, {4, 0}, {0, 4}}), MapStrategy::Floor,
         {{1, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}}, 0, 0},
        // Closed ring, clockwise, negative coordinates.
        {"closed clockwise", ring({{-2, -1}, {-2, 0}, {0, 0}, {0, -1}, {-2, -1}}), MapStrategy::Floor, {{1, 1}}, -2, -1},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CellmapPtr g = rasterisePolygon(unitRes(c.strategy), c.polygon, 1);
        ASSERT_TRUE(g);
        EXPECT_EQ(rowsOf(*g), c.cells);
        EXPECT_EQ(g->minXLoc(), c.minXLoc);
        EXPECT_EQ(g->minYLoc(), c.minYLoc);
    }
}

TEST(RasterisePolygon, GeometryFollowsTheFilledBoxAndTheValue) {
    const Resolution res = unitRes(MapStrategy::Round, 0.5);
    const CellmapPtr g = rasterisePolygon(res, translated(kSquare, 10, -3), 0x40);
    ASSERT_TRUE(g);
    // x in [10, 12] at v = 0.5, Round: cells 20 .. 24 (borders at 19.5 .. 24.5 units).
    EXPECT_EQ(frameOf(*g), (Frame{5, 5, 20, -6, 10.0, -3.0, 2.0, 2.0}));
    EXPECT_EQ(g->getCell(0, 0).val(), 0x40u);
    EXPECT_EQ(g->numNonEmptyCells(Cell::one()), 25);
}

TEST(RasterisePolygon, BadInputGivesAnEmptyHandleOrLengthError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char*, Polygon>> empties = {
        {"no points", Polygon{}},
        {"two distinct points", ring({{0, 0}, {1, 1}, {0, 0}, {1, 1}})},
        {"collinear", ring({{0, 0}, {1, 1}, {2, 2}})},
        {"NaN", ring({{0, 0}, {1, 0}, {nan, 1}})},
        {"infinite", ring({{0, 0}, {1, 0}, {1, inf}})},
        {"NaN in a hole", ring({{0, 0}, {4, 0}, {4, 4}}, {{{1, 1}, {2, 1}, {2, nan}}})},
    };
    for (const auto& [name, p] : empties) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rasterisePolygon(kUnit, p, 1));
    }
    EXPECT_FALSE(rasterisePolygon(unitRes(MapStrategy::Round, 0.0), kSquare, 1));
    EXPECT_FALSE(rasterisePolygon(unitRes(MapStrategy::Round, -1.0), kSquare, 1));
    EXPECT_THROW(rasterisePolygon(kUnit, ring({{0, 0}, {1e12, 0}, {0, 1}}), 1), std::length_error);
    EXPECT_THROW(rasterisePolygon(kUnit, ring({{0, 0}, {100000, 0}, {100000, 100000}}), 1), std::length_error);
    // A degenerate hole is ignored rather than refused.
    const CellmapPtr g = rasterisePolygon(kUnit, ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 2}}}), 1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->numNonEmptyCells(Cell::one()), 25);
}

// ---- against the exact reference ------------------------------------------

// Every cell of the grid's box and one ring around it: filled exactly when
// its square meets the polygon with positive area.
void expectExact(const Resolution& res, const Polygon& p, const std::string& what) {
    SCOPED_TRACE(what);
    const CellmapPtr g = rasterisePolygon(res, p, 7);
    ASSERT_TRUE(g);
    const BPolygon ref = toBoost(p);
    int wrong = 0;
    for (std::int64_t r = -1; r <= static_cast<std::int64_t>(g->rows()); ++r)
        for (std::int64_t c = -1; c <= static_cast<std::int64_t>(g->cols()); ++c) {
            const bool inside = r >= 0 && c >= 0 && r < g->rows() && c < g->cols();
            const bool filled = inside && g->getCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).val() == 7;
            const double a = overlapArea(cellSquare(res, g->minXLoc() + c, g->minYLoc() + r), ref);
            // Dyadic input: a real overlap is far above the reference's rounding.
            const bool meets = a > 1e-9 * res.value() * res.value();
            if (filled != meets && wrong++ < 5) {
                ADD_FAILURE() << "cell (" << r << ", " << c << ") filled " << filled << ", overlap area " << a;
            }
            if (inside && !filled) {
                EXPECT_EQ(g->getCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).val(), 0u);
            }
        }
    EXPECT_EQ(wrong, 0);
}

TEST(RasterisePolygon, MatchesTheExactReferenceOnRandomPolygons) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> centre(-6.0, 6.0);
    const std::vector<MapStrategy> strategies = {MapStrategy::Round, MapStrategy::Floor, MapStrategy::Ceil,
                                                 static_cast<MapStrategy>(7)};
    for (int i = 0; i < 40; ++i) {
        const Resolution res = unitRes(strategies[static_cast<std::size_t>(i) % 4], i % 3 == 0 ? 0.5 : 1.0);
        const double cx = dyadic(centre(rng)), cy = dyadic(centre(rng));
        const std::string id = " #" + std::to_string(i);
        expectExact(res, Polygon{starRing(rng, cx, cy, 5.5, 6.0, 24), {}}, "convex-ish" + id);
        expectExact(res, Polygon{starRing(rng, cx, cy, 1.0, 7.0, 12), {}}, "concave" + id);
        // A hole well inside the outer ring (radii checked by Boost's validity).
        Polygon holed{starRing(rng, cx, cy, 6.0, 7.0, 16), {starRing(rng, cx, cy, 1.0, 2.5, 8)}};
        if (bg::is_valid(toBoost(holed))) expectExact(res, holed, "with hole" + id);
        // A sliver: a triangle 1/16 of a unit high, long and slanted.
        const Point2 a(cx, cy), b(dyadic(cx + 9.0), dyadic(cy + 2.0));
        expectExact(res, Polygon{{a, b, Point2(b.first, b.second + 1.0 / 16)}, {}}, "sliver" + id);
        // Edges on cell borders and through corners, for each strategy.
        const double t = cellShift(res.mapStrategy()) * res.value();
        const double x0 = std::floor(cx) * res.value() - t, y0 = std::floor(cy) * res.value() - t;
        const double s = 3.0 * res.value();
        expectExact(res, Polygon{{{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}}, {}}, "on borders" + id);
        expectExact(res, Polygon{{{x0, y0 + s}, {x0 + s, y0}, {x0 + 2 * s, y0 + s}, {x0 + s, y0 + 2 * s}}, {}},
                    "diamond through corners" + id);
    }
}

// A rotation by an arbitrary angle gives non-dyadic coordinates: the result
// must still hold every cell with a clear overlap (the conservative side).
TEST(RasterisePolygon, RotatedPolygonsKeepEveryCellTheyMeet) {
    std::mt19937 rng(99);
    for (int i = 0; i < 10; ++i) {
        const Polygon p = rotated(Polygon{starRing(rng, 0.0, 0.0, 2.0, 8.0, 14), {}}, 17.0 * i + 3.3);
        const CellmapPtr g = rasterisePolygon(kUnit, p, 1);
        ASSERT_TRUE(g);
        const BPolygon ref = toBoost(p);
        for (std::int64_t r = -1; r <= static_cast<std::int64_t>(g->rows()); ++r)
            for (std::int64_t c = -1; c <= static_cast<std::int64_t>(g->cols()); ++c) {
                const double a = overlapArea(cellSquare(kUnit, g->minXLoc() + c, g->minYLoc() + r), ref);
                const bool inside = r >= 0 && c >= 0 && r < g->rows() && c < g->cols();
                if (a > 1e-9) {
                    EXPECT_TRUE(inside && g->getCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).any())
                        << "cell (" << r << ", " << c << ") overlap " << a;
                } else if (a == 0.0 && inside) {
                    EXPECT_TRUE(g->getCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).none());
                }
            }
    }
}

}  // namespace
