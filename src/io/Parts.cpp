// Drawn entities to parts: loose pieces joined end to end into closed
// contours, contours nested by containment into outlines and holes, each
// part flattened on the outside and checked as the engine checks pieces.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "io/Curves.h"
#include "io/Drawing.h"

namespace ZEL::io {
namespace {

// The drawn area is measured on rings this much finer than the chord
// tolerance.
constexpr double kMeasureFiner = 64.0;

// An entity's pieces end to end.
struct Path {
    // Index into the entity list. It can differ from the path's own index, because entities
    // without pieces get no path.
    std::size_t entity = 0;
    std::vector<Piece> pieces;
    Point2 start{0, 0}, end{0, 0};
};

// One path as walked in a contour; reversed means from its end to its start, since drawn pieces
// may point either way round.
struct Step {
    std::size_t path = 0;
    bool reversed = false;
};

// A closed walk over paths. assembleParts fills the fine ring and the area after chain has found
// the steps, and nest needs both to set depth and parent.
struct Contour {
    std::vector<Step> steps;
    std::vector<Point2> fine;  // on the curve, for nesting and orientation
    double area = 0;           // signed, of the fine ring
    int depth = 0;
    // Index into the contour list of the direct holder; SIZE_MAX means nothing holds it.
    std::size_t parent = SIZE_MAX;
};

double distance(Point2 p, Point2 q) { return std::hypot(p.first - q.first, p.second - q.second); }

// The ring of a contour: each step's pieces flattened to the given side.
std::vector<Point2> ringOf(const std::vector<Path>& paths, const std::vector<Step>& steps, double tol, int side) {
    std::vector<Point2> ring;
    for (const Step& s : steps) {
        const Path& path = paths[s.path];
        for (std::size_t k = 0; k < path.pieces.size(); ++k) {
            // A reversed path gives its pieces last to first, and each is itself walked backwards:
            // pieces 0, 1, 2 come out as 2, 1, 0. Doing one without the other would make the ring
            // jump.
            Piece piece = path.pieces[s.reversed ? path.pieces.size() - 1 - k : k];
            piece.reversed = s.reversed;
            flattenPiece(piece, tol, side, ring);
        }
    }
    // Neighbouring pieces can give the same joint twice. Only exact repeats are dropped, and the
    // ring's last point goes too where it equals the first, as the closing edge is implied.
    std::vector<Point2> clean;
    for (const Point2& p : ring)
        if (clean.empty() || p != clean.back()) clean.push_back(p);
    while (clean.size() > 1 && clean.front() == clean.back()) clean.pop_back();
    return clean;
}

// Both the order and each direction must flip: A forward then B reversed becomes B forward then A
// reversed, the same curve the other way round.
void reverse(std::vector<Step>& steps) {
    std::reverse(steps.begin(), steps.end());
    for (Step& s : steps) s.reversed = !s.reversed;
}

// Chains the open paths end to start where ends meet within tol; an end
// that meets none is the fault, named with its coordinates.
std::vector<Contour> chain(const std::vector<Path>& paths, const std::vector<ShopEntity>& entities, double tol,
                           const std::string& file) {
    std::vector<Contour> contours;
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A path whose own ends meet, such as a circle or a closed polyline, is a contour by
        // itself and takes no part in the search for neighbours.
        if (distance(paths[i].start, paths[i].end) <= tol) contours.push_back(Contour{{{i, false}}, {}, 0, 0, SIZE_MAX});
        else open.push_back(i);
    }
    // Ends sorted by x: a lookup scans the window [x - tol, x + tol].
    struct End {
        double x;
        std::size_t path;
        bool isStart;
    };
    std::vector<End> ends;
    for (std::size_t i : open) {
        ends.push_back({paths[i].start.first, i, true});
        ends.push_back({paths[i].end.first, i, false});
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.x < b.x; });
    std::vector<bool> used(paths.size(), false);
    // Finds the closest end of an unused path within tol of p, or null. The pointer goes into
    // ends, which must not change after the sort.
    auto nearest = [&](Point2 p) -> const End* {
        const End* best = nullptr;
        // Starting from tol makes it the limit as well as the first best. With <= below, a gap of
        // exactly tol still joins, and a tolerance of 0 joins ends that coincide.
        double bestDistance = tol;
        // For p at x = 10 and tol = 0.1 the scan covers ends with x from 9.9 to 10.1. Nearness in
        // x is not enough, so the full distance is tested for each.
        auto it = std::lower_bound(ends.begin(), ends.end(), p.first - tol, [](const End& e, double x) { return e.x < x; });
        for (; it != ends.end() && it->x <= p.first + tol; ++it) {
            if (used[it->path]) continue;
            const Point2 q = it->isStart ? paths[it->path].start : paths[it->path].end;
            const double d = distance(p, q);
            if (d <= bestDistance) {
                bestDistance = d;
                best = &*it;
            }
        }
        return best;
    };
    // Each unused path in file order starts a contour, which grows by the nearest free end until
    // it is back at its first point. Where several ends meet the nearest wins, and the choice is
    // not taken back.
    for (std::size_t seed : open) {
        if (used[seed]) continue;
        // Marking the seed hides both its ends from nearest, so closing is noticed by the distance
        // to first and not by the lookup.
        used[seed] = true;
        Contour c;
        c.steps.push_back({seed, false});
        const Point2 first = paths[seed].start;
        Point2 at = paths[seed].end;
        while (distance(at, first) > tol || c.steps.size() < 2) {
            const End* next = nearest(at);
            if (!next) {
                if (distance(at, first) <= tol) break;
                // The message points to the line of the last entity joined, where the gap is.
                const std::size_t entity = paths[c.steps.back().path].entity;
                fail(file, entities[entity].line,
                     "a contour does not close: its end at " + pointText(at) + " meets no other end within " + numberText(tol) + " (the contour starts at " + pointText(first) + ")");
            }
            // Each turn uses up one path, which bounds the loop by the number of open paths.
            used[next->path] = true;
            // Met at its start, a path is walked forward; met at its end, it is walked reversed,
            // and the walk goes on from the other end.
            c.steps.push_back({next->path, !next->isStart});
            at = next->isStart ? paths[next->path].end : paths[next->path].start;
        }
        contours.push_back(std::move(c));
    }
    return contours;
}

// Depth of each contour: how many others hold it; the parent is the
// smallest that does.
void nest(std::vector<Contour>& contours) {
    // Sorted by size, largest first, whatever the orientation: a holder is larger than what it
    // holds, so it has its final depth before its contents are looked at.
    std::vector<std::size_t> order(contours.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return std::fabs(contours[a].area) > std::fabs(contours[b].area); });
    for (std::size_t k = 0; k < order.size(); ++k) {
        Contour& c = contours[order[k]];
        if (c.fine.empty()) continue;
        // Goes from the next larger contour up to the largest, so the first holder found is the
        // smallest. A plate of area 100, a hole of 40 in it and a slug of 10 in the hole get
        // depths 0, 1 and 2.
        for (std::size_t j = k; j-- > 0;) {
            const Contour& holder = contours[order[j]];
            // One point decides for the whole contour, which is valid as long as contours do not
            // cross each other. Fewer than three points enclose nothing.
            if (holder.fine.size() >= 3 && inside(holder.fine, c.fine.front())) {
                c.parent = order[j];
                c.depth = holder.depth + 1;
                break;
            }
        }
    }
}

// The part's outline checked as the engine checks a piece; its faults
// named with the part's place in the file.
void checkPart(const ShopPart& part, const std::string& source) {
    // The part is put alone into a problem with the highest strip allowed, so the engine's checks
    // speak about the shape itself.
    NestProblem problem;
    problem.stripHeight = kNestMaxCoordinate;
    NestItem item;
    item.shape = part.outline;
    problem.items.push_back(item);
    try {
        validateProblem(problem);
    } catch (const NestInputError& e) {
        std::string what = e.what();
        // Height against this made-up strip is no fault of the drawing, so that one message is let
        // pass.
        if (what.find("taller than the strip") != std::string::npos) return;
        // The made-up item's number means nothing to the user and is cut; rfind from position 0
        // tests for a prefix only.
        const std::string prefix = "item 0 (id 0) ";
        if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
        throw ShopInputError(source + ": part " + part.name + " " + what + " (first point " +
                             pointText(part.outline.outer.empty() ? Point2{0, 0} : part.outline.outer.front()) + ")");
    }
}

}  // namespace

void fail(const std::string& file, std::size_t line, const std::string& what) {
    throw ShopInputError(line ? file + ":" + std::to_string(line) + ": " + what : file + ": " + what);
}

void checkSize(std::size_t bytes, const std::string& file) {
    // A file of exactly the limit passes. The shift by 20 turns bytes into MiB for the message.
    if (bytes > kShopMaxFileBytes) fail(file, 0, "larger than " + std::to_string(kShopMaxFileBytes >> 20) + " MiB");
}

ShopDrawing drawingOf(std::vector<ShopEntity> entities, std::map<std::string, std::size_t> ignored,
                      const std::string& file, const ShopReadOptions& options) {
    ShopDrawing result;
    result.file = file;
    result.ignored = std::move(ignored);
    result.parts = assembleParts(std::move(entities), file, std::filesystem::path(file).stem().string(), options);
    return result;
}

// Six significant digits for messages: 0.1 prints as 0.1 and 1234567.8 as 1.23457e+06. Not meant
// for values that are read back.
std::string numberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string pointText(Point2 p) {
    char text[80];
    std::snprintf(text, sizeof text, "(%.6g, %.6g)", p.first, p.second);
    return text;
}

std::vector<ShopPart> assembleParts(std::vector<ShopEntity> entities, const std::string& file, const std::string& stem,
                                    const ShopReadOptions& options) {
    // The comparisons are negated so that a NaN tolerance is refused too, as it fails every
    // comparison.
    if (!(options.joinTolerance >= 0) || !(options.chordTolerance > 0) || !std::isfinite(options.joinTolerance) ||
        !std::isfinite(options.chordTolerance))
        fail(file, 0, "the join tolerance must be a number >= 0 and the chord tolerance > 0");
    std::vector<Path> paths;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        Path path{i, piecesOf(entities[i]), {0, 0}, {0, 0}};
        // An entity without pieces draws nothing, so it neither joins a contour nor breaks one.
        if (path.pieces.empty()) continue;
        path.start = path.pieces.front().start();
        path.end = path.pieces.back().end();
        paths.push_back(std::move(path));
    }
    if (paths.empty()) fail(file, 0, "no contour drawn (no lines, arcs, circles, ellipses, splines or polylines)");
    std::vector<Contour> contours = chain(paths, entities, options.joinTolerance, file);
    for (Contour& c : contours) {
        // Side 0 keeps the ring on the curve. Ring and signed area must be there for all contours
        // before nest runs.
        c.fine = ringOf(paths, c.steps, options.chordTolerance, 0);
        c.area = signedArea(c.fine);
    }
    nest(contours);

    // Even depth is material and odd depth a hole, so an island inside a hole (depth 2) becomes a
    // part of its own.
    std::vector<std::size_t> outers;
    for (std::size_t i = 0; i < contours.size(); ++i)
        if (contours[i].depth % 2 == 0) outers.push_back(i);
    // The earliest line among a contour's entities; it orders the parts and names their place in
    // messages.
    auto firstLine = [&](const Contour& c) {
        std::size_t line = SIZE_MAX;
        for (const Step& s : c.steps) line = std::min(line, entities[paths[s.path].entity].line);
        return line;
    };
    std::sort(outers.begin(), outers.end(),
              [&](std::size_t a, std::size_t b) { return firstLine(contours[a]) < firstLine(contours[b]); });

    std::vector<ShopPart> parts;
    for (std::size_t n = 0; n < outers.size(); ++n) {
        Contour& outer = contours[outers[n]];
        ShopPart part;
        // Several parts in "plate.svg" are named plate#1, plate#2 in file order; a single one is
        // just plate.
        part.name = outers.size() > 1 ? stem + "#" + std::to_string(n + 1) : stem;
        const std::size_t line = firstLine(outer);
        part.source = line ? file + ":" + std::to_string(line) : file;
        // Material on the left of every ring: the outline counter-clockwise,
        // holes clockwise; the outside is then on the right throughout.
        if (outer.area < 0) reverse(outer.steps);
        std::vector<std::size_t> members{outers[n]};
        part.outline.outer = ringOf(paths, outer.steps, options.chordTolerance, +1);
        // A chord tolerance of 0.64 is measured at 0.01, which brings drawnArea close to the area
        // of the true curves, for comparison with the flattened outline.
        const double measure = options.chordTolerance / kMeasureFiner;
        part.drawnArea = std::fabs(signedArea(ringOf(paths, outer.steps, measure, 0)));
        for (std::size_t h = 0; h < contours.size(); ++h) {
            Contour& hole = contours[h];
            // Only direct holes count; what lies deeper belongs to the island's own part. Since a
            // contour has one parent, it is turned round at most once, and its stored area, which
            // reverse does not update, is not used again after that.
            if (hole.parent != outers[n] || hole.depth % 2 == 0) continue;
            if (hole.area > 0) reverse(hole.steps);
            // The same side as for the outline: on a clockwise ring it makes the hole smaller, so
            // flattening adds material and never takes any from the drawn part.
            part.outline.holes.push_back(ringOf(paths, hole.steps, options.chordTolerance, +1));
            part.drawnArea -= std::fabs(signedArea(ringOf(paths, hole.steps, measure, 0)));
            members.push_back(h);
        }
        std::vector<std::size_t> own;
        for (std::size_t m : members)
            for (const Step& s : contours[m].steps) own.push_back(paths[s.path].entity);
        // The walk's order is put back into the drawing's order, so the part lists its entities as
        // they were drawn.
        std::sort(own.begin(), own.end());
        for (std::size_t i : own) part.entities.push_back(entities[i]);
        checkPart(part, part.source);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace ZEL::io
