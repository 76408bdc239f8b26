// Jobs of the sample drawings nested, checked exactly, and written as DXF
// and cut SVG: the DXF read back by the library's reader holds each placed
// part's entities equal to its drawn ones moved by the placement.
#include <algorithm>
#include <cstdio>

#include "NestFixtures.h"
#include "ShopSupport.h"

namespace {

using namespace shoptest;
using T = ZEL::ShopEntity::Type;

const char* const kJob = R"({"parts": [
    {"file": "bracket.dxf", "demand": 2, "allowed_orientations": [0, 90, 180, 270]},
    {"file": "leaf.dxf", "demand": 3, "allowed_orientations": [0, 180]},
    {"file": "plate.dxf", "demand": 2},
    {"file": "flange-r12.dxf", "allowed_orientations": [90]}], )";

ZEL::ShopJob job(const std::string& keys) {
    return ZEL::readJob(std::string(kJob) + keys + "}", "job.json", ZEL_SHOP_DATA_DIR, {}, {});
}

ZEL::NestSolution nested(const ZEL::ShopJob& j) {
    ZEL::NestOptions options;
    options.maxIterations = 200;
    options.timeLimit = 60;
    return zeltest::nestChecked(j.problem, options);
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b, double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol);
}

// The same curve, written alike: positions within tol, angles and
// parameters up to whole turns, a full ellipse's axis up to its sign. A
// spline's knots are compared where asked (SVG keeps the control points of
// its Bezier spans only).
void expectSame(const ZEL::ShopEntity& a, const ZEL::ShopEntity& b, double tol = 1e-9, bool knots = true) {
    ASSERT_EQ(a.type, b.type);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) EXPECT_LT(dist(a.points[i], b.points[i]), tol);
    expectNear(a.bulges, b.bulges, tol);
    if (knots) {
        expectNear(a.knots, b.knots, tol);
        expectNear(a.weights, b.weights, tol);
    }
    EXPECT_EQ(a.degree, b.degree);
    EXPECT_EQ(a.closed, b.closed);
    EXPECT_LT(dist(a.center, b.center), tol);
    const bool fullEllipse = a.type == T::Ellipse && a.endParam - a.startParam > 2 * kPi - 1e-9;
    EXPECT_LT(std::fmin(dist(a.majorAxis, b.majorAxis), dist(a.majorAxis, {-b.majorAxis.first, -b.majorAxis.second})), tol);
    expectNear({a.radius, a.ratio, a.endAngle - a.startAngle, a.endParam - a.startParam},
               {b.radius, b.ratio, b.endAngle - b.startAngle, b.endParam - b.startParam}, tol);
    EXPECT_NEAR(std::remainder(a.startAngle - b.startAngle, 360.0), 0.0, tol);
    if (!fullEllipse) {
        EXPECT_LT(dist(a.majorAxis, b.majorAxis), tol);
        EXPECT_NEAR(std::remainder(a.startParam - b.startParam, 2 * kPi), 0.0, tol);
    }
}

// The DXF's PARTS entities, in order, are the placed parts' entities moved.
void expectPlacedEntities(const ZEL::ShopJob& j, const ZEL::NestSolution& s, const std::string& dxf,
                          const ZEL::ShopLayoutOptions& layout) {
    std::map<std::string, std::size_t> ignored;
    const std::vector<ZEL::ShopEntity> read = ZEL::readDxfEntities(dxf, "nest.dxf", {}, &ignored);
    std::vector<ZEL::ShopEntity> parts, sheets;
    for (const ZEL::ShopEntity& e : read) (e.layer == "PARTS" ? parts : sheets).push_back(e);
    std::size_t next = 0, placed = 0;
    const double width = j.problem.sheets.empty() ? 0.0 : j.problem.sheets.front().width;  // one sheet type here
    const double gap = layout.sheetGap >= 0 ? layout.sheetGap : width / 10;
    for (const ZEL::NestPlacement& p : s.placements) {
        if (layout.onlySheet >= 0 && p.sheet != static_cast<std::uint32_t>(layout.onlySheet)) continue;
        ++placed;
        ZEL::ShopTransform t = ZEL::placementTransform(p);
        if (layout.onlySheet < 0) t.x += p.sheet * (width + gap);
        for (const ZEL::ShopEntity& e : j.parts[p.item].entities) {
            ASSERT_LT(next, parts.size());
            expectSame(parts[next++], ZEL::transformed(e, t));
        }
    }
    EXPECT_EQ(next, parts.size());
    EXPECT_EQ(ignored["TEXT"], placed);  // one label a part
    const std::size_t frames = !j.problem.sheets.empty() && layout.onlySheet < 0 ? s.sheetsUsed : 1;
    EXPECT_EQ(sheets.size(), frames);
    for (const ZEL::ShopEntity& e : sheets) EXPECT_EQ(e.layer, "SHEETS");
}

TEST(ShopNest, StripNestWrittenAsDxfAndCutSvg) {
    const ZEL::ShopJob j = job(R"("strip_height": 120, "name": "shop")");
    EXPECT_EQ(j.problem.name, "shop");
    ASSERT_EQ(j.problem.items.size(), 4u);
    EXPECT_EQ(j.problem.items[1].demand, 3u);
    EXPECT_EQ(j.problem.items[3].rotations, std::vector<double>{90});
    const ZEL::NestSolution s = nested(j);
    ASSERT_EQ(s.placements.size(), 8u);
    const std::string dxf = ZEL::nestDxf(j, s);
    EXPECT_NE(dxf.find("$INSUNITS\n70\n4\n"), std::string::npos);
    expectPlacedEntities(j, s, dxf, {});

    const std::string svg = ZEL::nestCutSvg(j, s);
    char head[160];
    std::snprintf(head, sizeof head, "width=\"%.10gmm\" height=\"120mm\" viewBox=\"0 -120 %.10g 120\"", s.length, s.length);
    EXPECT_NE(svg.find(head), std::string::npos) << svg.substr(0, 300);
    std::size_t groups = 0, arcs = 0;
    for (std::size_t at = svg.find("<g id=\"part-"); at != std::string::npos; at = svg.find("<g id=\"part-", at + 1)) ++groups;
    for (std::size_t at = svg.find(" 0,1 "); at != std::string::npos; at = svg.find(" 0,1 ", at + 1)) ++arcs;
    EXPECT_EQ(groups, s.placements.size());
    EXPECT_GT(arcs, 0u);
    EXPECT_EQ(svg.find("<text"), std::string::npos);
}

// The cut SVG read back: per placed part (its group's id) the entities of
// its drawing moved by the placement, of the same types, in real units.
TEST(ShopNest, CutSvgReadsBackAsThePlacedParts) {
    const ZEL::ShopJob j = ZEL::readJob(R"({"parts": [{"file": "gasket.svg", "demand": 2, "allowed_orientations": [0, 90]},
        {"file": "leaf.dxf", "demand": 2, "allowed_orientations": [0, 180]}, {"file": "plate.dxf"}],
        "strip_height": 80})", "job.json", ZEL_SHOP_DATA_DIR, {}, {});
    const ZEL::NestSolution s = nested(j);
    const std::vector<ZEL::ShopEntity> read = ZEL::readSvgEntities(ZEL::nestCutSvg(j, s), "cut.svg", {});
    for (std::size_t n = 0; n < s.placements.size(); ++n) {
        SCOPED_TRACE("placement " + std::to_string(n));
        const ZEL::NestPlacement& p = s.placements[n];
        std::vector<ZEL::ShopEntity> mine;
        for (const ZEL::ShopEntity& e : read)
            if (e.layer == "part-" + std::to_string(n + 1)) mine.push_back(e);
        const auto& drawn = j.parts[p.item].entities;
        ASSERT_EQ(mine.size(), drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) expectSame(mine[i], ZEL::transformed(drawn[i], ZEL::placementTransform(p)), 1e-6, false);
    }
}

// The writers move a part as the engine places it, mirror included: the
// part's outline moved by placementTransform is the engine's placed outline.
TEST(ShopNest, PlacementsMoveThePartsAsTheEnginePlacesThem) {
    const ZEL::ShopJob j = job(R"("strip_height": 120)");
    const ZEL::NestItem& item = j.problem.items[1];
    ZEL::ShopEntity outline;
    outline.type = T::LwPolyline;
    outline.points = item.shape.outer;
    outline.bulges.assign(outline.points.size(), 0.0);
    for (const bool mirror : {false, true})
        for (const double rotation : {0.0, 90.0, 33.0}) {
            SCOPED_TRACE(testing::Message() << "mirror " << mirror << ", rotation " << rotation);
            ZEL::NestPlacement p;
            p.item = item.id;
            p.rotation = rotation;
            p.x = 12.5;
            p.y = -3.0;
            p.mirror = mirror;
            const ZEL::ShopEntity moved = ZEL::transformed(outline, ZEL::placementTransform(p));
            const ZEL::Polygon placed = ZEL::placedOutline(item, p);
            // The engine turns a mirrored ring round to keep it counter-clockwise.
            std::vector<ZEL::Point2> expected = placed.outer;
            if (mirror) std::reverse(expected.begin(), expected.end());
            ASSERT_EQ(moved.points.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_LT(dist(moved.points[i], expected[i]), 1e-9);
        }
}

TEST(ShopNest, SheetsSideBySideOrOneAtATime) {
    const ZEL::ShopJob j = job(R"("sheet": {"width": 110, "height": 80})");
    const ZEL::NestSolution s = nested(j);
    ASSERT_GE(s.sheetsUsed, 2u);
    expectPlacedEntities(j, s, ZEL::nestDxf(j, s), {});
    ZEL::ShopLayoutOptions gap;
    gap.sheetGap = 3;
    expectPlacedEntities(j, s, ZEL::nestDxf(j, s, gap), gap);
    for (int sheet = 0; sheet < static_cast<int>(s.sheetsUsed); ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        ZEL::ShopLayoutOptions one;
        one.onlySheet = sheet;
        expectPlacedEntities(j, s, ZEL::nestDxf(j, s, one), one);
    }
}

}  // namespace
