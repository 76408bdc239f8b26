// Affine maps of drawn entities, their pieces and the one-sided flattening.
#include "io/Curves.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ZEL::io {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Relative bound under which a map counts as a similarity.
constexpr double kSimilarity = 1e-12;
// Deepest bisection of one piece; past it a piece is shorter than any
// tolerance a drawing can ask for.
constexpr int kMaxDepth = 40;
// Conics start from pieces of at most a quarter turn of their parameter.
constexpr double kConicStart = kPi / 2;
// Points one ring may take before refinement stops; the engine refuses
// rings of more than kNestMaxRingPoints, so such a ring is refused whole.
constexpr std::size_t kFlattenBudget = 4 * kNestMaxRingPoints;
// A stretch whose end tangents leave its chord by less than this (as a
// sine) is straight; one shorter than twice kNegligible of the tolerance
// stays that close to its chord.
constexpr double kStraight = 1e-12;
constexpr double kNegligible = 1e-4;
// Bulges below this are straight segments (their arcs' radii would exceed
// any drawing).
constexpr double kStraightBulge = 1e-12;

Point2 sub(Point2 p, Point2 q) { return {p.first - q.first, p.second - q.second}; }
Point2 add(Point2 p, Point2 q) { return {p.first + q.first, p.second + q.second}; }
Point2 mul(Point2 p, double s) { return {p.first * s, p.second * s}; }
double cross(Point2 p, Point2 q) { return p.first * q.second - p.second * q.first; }
double dot(Point2 p, Point2 q) { return p.first * q.first + p.second * q.second; }
double norm(Point2 p) { return std::hypot(p.first, p.second); }
double angleOf(Point2 v) { return std::atan2(v.second, v.first); }
Point2 direction(double radians) { return {std::cos(radians), std::sin(radians)}; }
double degrees(double radians) { return radians * 180.0 / kPi; }
double radians(double degrees) { return degrees * kPi / 180.0; }

bool isSimilarity(const Affine& m) {
    const double scale = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d), 1e-300});
    const double tol = kSimilarity * scale * scale;
    return std::fabs(m.a * m.a + m.c * m.c - m.b * m.b - m.d * m.d) <= tol &&
           std::fabs(m.a * m.b + m.c * m.d) <= tol;
}

// An angle or parameter range as start in [0, period) and end after it.
void normaliseRange(double& start, double& end, double period) {
    double span = end - start;
    start = std::fmod(start, period);
    if (start < 0) start += period;
    end = start + span;
}

void mapEllipse(ShopEntity& e, const Affine& m) {
    Point2 major = m.linear(e.majorAxis);
    Point2 minor = m.linear(mul({-e.majorAxis.second, e.majorAxis.first}, e.ratio));
    double s = e.startParam, t = e.endParam;
    if (cross(major, minor) < 0) {  // mirrored: the parameter runs the other way
        minor = mul(minor, -1);
        s = -e.endParam;
        t = -e.startParam;
    }
    // Conjugate semi-diameters to the principal ones.
    const double t0 = 0.5 * std::atan2(2 * dot(major, minor), dot(major, major) - dot(minor, minor));
    Point2 p = add(mul(major, std::cos(t0)), mul(minor, std::sin(t0)));
    Point2 q = add(mul(major, -std::sin(t0)), mul(minor, std::cos(t0)));
    double shift = t0;
    if (norm(q) > norm(p)) {
        const Point2 old = p;
        p = q;
        q = mul(old, -1);
        shift += kPi / 2;
    }
    e.center = m.apply(e.center);
    e.majorAxis = p;
    e.ratio = norm(p) > 0 ? norm(q) / norm(p) : 1.0;
    e.startParam = s - shift;
    e.endParam = t - shift;
    normaliseRange(e.startParam, e.endParam, 2 * kPi);
}

// The NURBS of a spline entity in homogeneous coordinates (w x, w y, w).
struct Homogeneous {
    double x, y, w;
};

Homogeneous lerp(const Homogeneous& p, const Homogeneous& q, double s) {
    return {p.x + s * (q.x - p.x), p.y + s * (q.y - p.y), p.w + s * (q.w - p.w)};
}

std::size_t spanOf(const std::vector<double>& knots, std::size_t degree, std::size_t count, double t) {
    std::size_t k = degree;
    while (k + 1 < count && knots[k + 1] <= t) ++k;
    return k;
}

// de Boor's evaluation of a curve of the degree on the knots.
Homogeneous deBoor(const std::vector<Homogeneous>& ctrl, const std::vector<double>& knots, std::size_t degree,
                   double t) {
    const std::size_t k = spanOf(knots, degree, ctrl.size(), t);
    std::vector<Homogeneous> d(ctrl.begin() + static_cast<std::ptrdiff_t>(k - degree),
                               ctrl.begin() + static_cast<std::ptrdiff_t>(k + 1));
    for (std::size_t r = 1; r <= degree; ++r)
        for (std::size_t j = degree; j >= r; --j) {
            const double lo = knots[j + k - degree], hi = knots[j + 1 + k - r];
            d[j] = lerp(d[j - 1], d[j], hi > lo ? (t - lo) / (hi - lo) : 0.0);
        }
    return d[degree];
}

struct Nurbs {
    std::vector<Homogeneous> ctrl, deriv;
    std::vector<double> knots, derivKnots;
    std::size_t degree = 1;

    explicit Nurbs(const ShopEntity& s) : knots(s.knots), degree(static_cast<std::size_t>(s.degree)) {
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const double w = s.weights.empty() ? 1.0 : s.weights[i];
            ctrl.push_back({w * s.points[i].first, w * s.points[i].second, w});
        }
        // The derivative: degree - 1 on the inner knots.
        for (std::size_t i = 0; i + 1 < ctrl.size(); ++i) {
            const double span = knots[i + degree + 1] - knots[i + 1];
            const double f = span > 0 ? static_cast<double>(degree) / span : 0.0;
            deriv.push_back({f * (ctrl[i + 1].x - ctrl[i].x), f * (ctrl[i + 1].y - ctrl[i].y), f * (ctrl[i + 1].w - ctrl[i].w)});
        }
        derivKnots.assign(knots.begin() + 1, knots.end() - 1);
    }
    Point2 at(double t) const {
        const Homogeneous h = deBoor(ctrl, knots, degree, t);
        return {h.x / h.w, h.y / h.w};
    }
    Point2 tangent(double t) const {
        const Homogeneous h = deBoor(ctrl, knots, degree, t);
        const Homogeneous dh = degree > 1 ? deBoor(deriv, derivKnots, degree - 1, t) : deriv[spanOf(knots, 1, ctrl.size(), t) - 1];
        // C' = (A' - C w') / w with A = (w x, w y).
        return {(dh.x - h.x / h.w * dh.w) / h.w, (dh.y - h.y / h.w * dh.w) / h.w};
    }
};

// One piece walked by s in [0, 1] in its traversal direction.
struct Walk {
    const Piece& piece;
    const Nurbs* nurbs;
    double param(double s) const {
        return piece.reversed ? piece.t1 - s * (piece.t1 - piece.t0) : piece.t0 + s * (piece.t1 - piece.t0);
    }
    Point2 at(double s) const { return nurbs ? nurbs->at(param(s)) : piece.at(param(s)); }
    Point2 tangent(double s) const {
        const Point2 d = nurbs ? nurbs->tangent(param(s)) : piece.tangent(param(s));
        return piece.reversed ? mul(d, -1) : d;
    }
};

// Bisects [s0, s1] until the piece between its ends bends one way by less
// than a quarter turn and the corner of its end tangents is within tol of
// the chord: the curve then lies in the triangle of its ends and that
// corner, so the chord is on its concave side and the corner's two edges on
// its convex side.
void flattenRange(const Walk& w, double s0, double s1, double tol, int side, int depth, std::vector<Point2>& out) {
    const Point2 a = w.at(s0), b = w.at(s1);
    if (out.size() >= kFlattenBudget) {
        out.push_back(a);
        return;
    }
    const Point2 da = w.tangent(s0), db = w.tangent(s1);
    const Point2 chord = sub(b, a);
    const double length = norm(chord);
    const double c1 = cross(da, chord), c2 = cross(chord, db);
    const bool oneWay = (c1 > 0 && c2 > 0) || (c1 < 0 && c2 < 0);
    const bool forward = dot(da, db) > 0 && dot(da, chord) > 0 && dot(db, chord) > 0;
    // Straight within rounding, or so short that it cannot leave its chord
    // by more than kNegligible of the tolerance: the chord.
    const bool straight = (std::fabs(c1) <= kStraight * norm(da) * length &&
                           std::fabs(c2) <= kStraight * norm(db) * length && forward) ||
                          length <= 2 * kNegligible * tol;
    if (depth < kMaxDepth && !(straight || (oneWay && forward)) && length > 0) {
        const double mid = 0.5 * (s0 + s1);
        flattenRange(w, s0, mid, tol, side, depth + 1, out);
        flattenRange(w, mid, s1, tol, side, depth + 1, out);
        return;
    }
    out.push_back(a);
    if (straight || !oneWay || !forward || length == 0) return;
    const double det = cross(da, db);
    const Point2 corner = add(a, mul(da, cross(chord, db) / det));
    const double height = std::fabs(cross(chord, sub(corner, a))) / length;
    if (height > tol && depth < kMaxDepth) {
        out.pop_back();
        const double mid = 0.5 * (s0 + s1);
        flattenRange(w, s0, mid, tol, side, depth + 1, out);
        flattenRange(w, mid, s1, tol, side, depth + 1, out);
        return;
    }
    // Bending left (c1 > 0) puts the curve on the chord's right.
    const int curveSide = c1 > 0 ? +1 : -1;
    if (side != 0 && side == curveSide) out.push_back(corner);
}

}  // namespace

Affine Affine::after(const Affine& m) const {
    return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d, a * m.e + b * m.f + e,
            c * m.e + d * m.f + f};
}

Affine Affine::turn(double deg) {
    // Whole quarter turns exactly, as the engine's rotated() takes them.
    const double q = deg / 90.0;
    if (q == std::floor(q) && std::fabs(q) < 1e9) {
        const long k = ((static_cast<long>(q) % 4) + 4) % 4;
        const double cs[4] = {1, 0, -1, 0}, sn[4] = {0, 1, 0, -1};
        return {cs[k], -sn[k], sn[k], cs[k], 0, 0};
    }
    const double r = radians(deg);
    return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0};
}

Affine affineOf(const ShopTransform& t) {
    const Affine mirror = t.mirror ? Affine::scale(-1, 1) : Affine{};
    return Affine::move(t.x, t.y).after(Affine::turn(t.rotation).after(mirror));
}

bool mapEntity(ShopEntity& e, const Affine& m) {
    using T = ShopEntity::Type;
    const bool similar = isSimilarity(m);
    switch (e.type) {
        case T::Line:
        case T::Spline:
            for (Point2& p : e.points) p = m.apply(p);
            return true;
        case T::LwPolyline:
        case T::Polyline: {
            const bool curved = std::any_of(e.bulges.begin(), e.bulges.end(), [](double b) { return b != 0; });
            if (curved && !similar) return false;
            for (Point2& p : e.points) p = m.apply(p);
            if (m.det() < 0)
                for (double& b : e.bulges) b = -b;
            return true;
        }
        case T::Circle:
        case T::Arc:
            if (similar) {
                const double s = std::sqrt(std::fabs(m.det()));
                e.center = m.apply(e.center);
                e.radius *= s;
                if (e.type == T::Arc) {
                    double start = degrees(angleOf(m.linear(direction(radians(e.startAngle)))));
                    double end = degrees(angleOf(m.linear(direction(radians(e.endAngle)))));
                    if (m.det() < 0) std::swap(start, end);
                    if (end <= start) end += 360.0;
                    e.startAngle = start;
                    e.endAngle = end;
                    normaliseRange(e.startAngle, e.endAngle, 360.0);
                }
                return true;
            }
            e.majorAxis = {e.radius, 0};
            e.ratio = 1;
            e.startParam = e.type == T::Arc ? radians(e.startAngle) : 0.0;
            e.endParam = e.type == T::Arc ? radians(e.endAngle) : 2 * kPi;
            e.type = T::Ellipse;
            e.radius = 0;
            e.startAngle = 0;
            e.endAngle = 360;
            mapEllipse(e, m);
            return true;
        case T::Ellipse:
            mapEllipse(e, m);
            return true;
    }
    return true;
}

Point2 Piece::at(double t) const {
    switch (kind) {
        case Kind::Segment: return add(a, mul(sub(b, a), t));
        case Kind::Conic: return add(c, add(mul(u, std::cos(t)), mul(v, std::sin(t))));
        case Kind::Nurbs: return Nurbs(*spline).at(t);
    }
    return a;
}

Point2 Piece::tangent(double t) const {
    switch (kind) {
        case Kind::Segment: return sub(b, a);
        case Kind::Conic: return add(mul(u, -std::sin(t)), mul(v, std::cos(t)));
        case Kind::Nurbs: return Nurbs(*spline).tangent(t);
    }
    return sub(b, a);
}

Point2 Piece::start() const {
    if (kind == Kind::Segment) return reversed ? b : a;
    return at(reversed ? t1 : t0);
}

Point2 Piece::end() const {
    if (kind == Kind::Segment) return reversed ? a : b;
    return at(reversed ? t0 : t1);
}

std::vector<Piece> piecesOf(const ShopEntity& e) {
    using T = ShopEntity::Type;
    std::vector<Piece> pieces;
    auto conic = [&](Point2 c, Point2 u, Point2 v, double t0, double t1) {
        Piece p;
        p.kind = Piece::Kind::Conic;
        p.c = c;
        p.u = u;
        p.v = v;
        p.t0 = t0;
        p.t1 = t1;
        pieces.push_back(p);
    };
    switch (e.type) {
        case T::Line: {
            Piece p;
            p.a = e.points[0];
            p.b = e.points[1];
            if (p.a != p.b) pieces.push_back(p);
            break;
        }
        case T::Circle: conic(e.center, {e.radius, 0}, {0, e.radius}, 0, 2 * kPi); break;
        case T::Arc: conic(e.center, {e.radius, 0}, {0, e.radius}, radians(e.startAngle), radians(e.endAngle)); break;
        case T::Ellipse:
            conic(e.center, e.majorAxis, mul({-e.majorAxis.second, e.majorAxis.first}, e.ratio), e.startParam, e.endParam);
            break;
        case T::Spline: {
            Piece p;
            p.kind = Piece::Kind::Nurbs;
            p.spline = &e;
            p.t0 = e.knots[static_cast<std::size_t>(e.degree)];
            p.t1 = e.knots[e.points.size()];
            pieces.push_back(p);
            break;
        }
        case T::LwPolyline:
        case T::Polyline: {
            const std::size_t n = e.points.size();
            for (std::size_t i = 0; i + (e.closed ? 0 : 1) < n; ++i) {
                const Point2 a = e.points[i], b = e.points[(i + 1) % n];
                if (a == b) continue;
                const double bulge = i < e.bulges.size() ? e.bulges[i] : 0.0;
                if (std::fabs(bulge) < kStraightBulge) {
                    Piece p;
                    p.a = a;
                    p.b = b;
                    pieces.push_back(p);
                    continue;
                }
                // The arc of angle 4 atan(bulge) from a to b, counter-clockwise
                // for a positive bulge.
                const double theta = 4 * std::atan(bulge);
                const Point2 chord = sub(b, a);
                const double half = norm(chord) / 2;
                const double r = half / std::sin(std::fabs(theta) / 2);
                const Point2 left = mul({-chord.second, chord.first}, 1 / norm(chord));
                const Point2 c = add(mul(add(a, b), 0.5), mul(left, half / std::tan(theta / 2)));
                const double start = angleOf(sub(a, c));
                if (bulge > 0)
                    conic(c, {r, 0}, {0, r}, start, start + theta);
                else  // clockwise: the angle runs as -t
                    conic(c, {r, 0}, {0, -r}, -start, -start - theta);
            }
            break;
        }
    }
    return pieces;
}

void flattenPiece(const Piece& piece, double tol, int side, std::vector<Point2>& out) {
    if (piece.kind == Piece::Kind::Segment) {
        out.push_back(piece.start());
        return;
    }
    std::vector<double> breaks{0.0};
    std::optional<Nurbs> nurbs;
    if (piece.kind == Piece::Kind::Conic) {
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(piece.t1 - piece.t0) / kConicStart - 1e-9)));
        for (int i = 1; i <= n; ++i) breaks.push_back(static_cast<double>(i) / n);
    } else {
        nurbs.emplace(*piece.spline);
        // Each knot span on its own (the curve is smooth within one).
        const double range = piece.t1 - piece.t0;
        for (double k : piece.spline->knots)
            if (k > piece.t0 && k < piece.t1) {
                const double s = (k - piece.t0) / range;
                breaks.push_back(piece.reversed ? 1 - s : s);
            }
        breaks.push_back(1.0);
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    }
    const Walk walk{piece, nurbs ? &*nurbs : nullptr};
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) flattenRange(walk, breaks[i], breaks[i + 1], tol, side, 0, out);
}

double signedArea(const std::vector<Point2>& ring) {
    double twice = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) twice += cross(ring[i], ring[(i + 1) % n]);
    return twice / 2;
}

bool inside(const std::vector<Point2>& ring, Point2 p) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point2 a = ring[i], b = ring[j];
        if ((a.second > p.second) != (b.second > p.second) &&
            p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

}  // namespace ZEL::io
