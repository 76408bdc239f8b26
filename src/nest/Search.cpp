// The search: bottom-left constructions with exact fit queries, then, in
// the strip form, squeezing the strip a few columns at a time and moving
// overlapping pieces to their least-overlap places until the layout is
// feasible again; in the sheet form, a search over the placement order.
#include "nest/Search.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace ZEL::nesting {
namespace {

constexpr NestCorner kCorner = NestCorner::FirstRowFirstColumn;
constexpr NestDirection kDirection = NestDirection::ColumnByColumn;

class Stopper {
public:
    Stopper(const Budget& budget, std::uint64_t& iterations) : m_budget(budget), m_iterations(iterations) {}
    bool stop() const {
        if (m_budget.maxIterations && m_iterations >= m_budget.maxIterations) return true;
        if (m_budget.cancel && m_budget.cancel->load(std::memory_order_relaxed)) return true;
        return m_budget.timed && std::chrono::steady_clock::now() >= m_budget.deadline;
    }

private:
    const Budget& m_budget;
    std::uint64_t& m_iterations;
};

// How a construction scores the place each orientation's first fit gives:
// by the outline's exact right edge (the strip grows least), or by the
// column it starts at (the most bottom-left).
enum class Score { RightEdge, LeftColumn };

struct Choice {
    bool found = false;
    std::uint32_t orientation = 0, row = 0, col = 0;
    double score = std::numeric_limits<double>::infinity();
};

Choice firstFitChoice(const Layout& layout, const ItemModel& item, Score score) {
    Choice best;
    for (std::uint32_t o = 0; o < item.orientations.size(); ++o) {
        const Orientation& orient = item.orientations[o];
        std::uint32_t row = 0, col = 0;
        if (!layout.occupancy().firstFit(*orient.mask, kCorner, kDirection, row, col)) continue;
        const double s = score == Score::RightEdge ? layout.model().rightEdge(orient, col)
                                                   : static_cast<double>(col) + orient.width * 1e-9;
        if (!best.found || s < best.score || (s == best.score && row < best.row)) best = Choice{true, o, row, col, s};
    }
    return best;
}

Result snapshot(const Layout& layout) {
    Result r;
    r.model = &layout.model();
    for (std::size_t p = 0; p < layout.model().pieces.size(); ++p) r.spots.push_back(layout.spot(p));
    r.sheetOf.assign(r.spots.size(), 0);
    r.length = layout.length();
    r.cols = layout.usedCols();
    r.placed = static_cast<std::uint32_t>(r.spots.size());
    r.sheets = 1;
    return r;
}

Result constructStrip(const Model& model, const std::vector<std::uint32_t>& order, Score score) {
    Layout layout(model, model.capacityCols);
    for (std::uint32_t p : order) {
        const Choice c = firstFitChoice(layout, model.items[model.pieces[p]], score);
        // The capacity holds every piece side by side in its widest
        // orientation, so a first fit exists at or before the right edge.
        if (!c.found) throw std::logic_error("strip capacity too small");
        layout.add(p, c.orientation, c.row, c.col);
    }
    return snapshot(layout);
}

Result constructSheets(const Model& model, const std::vector<std::uint32_t>& order) {
    const std::uint32_t cap = model.problem->sheet->count;
    std::vector<Layout> sheets;
    Result r;
    r.spots.assign(model.pieces.size(), Spot{});
    r.sheetOf.assign(model.pieces.size(), -1);
    for (std::uint32_t p : order) {
        const ItemModel& item = model.items[model.pieces[p]];
        bool placed = false;
        for (std::size_t s = 0; s <= sheets.size() && !placed; ++s) {
            if (s == sheets.size()) {
                if (cap && sheets.size() >= cap) break;
                sheets.emplace_back(model, model.sheetCols);
            }
            const Choice c = firstFitChoice(sheets[s], item, Score::LeftColumn);
            if (!c.found) {
                if (s + 1 == sheets.size() && sheets[s].usedCols() == 0) sheets.pop_back();  // fits no empty sheet
                continue;
            }
            sheets[s].add(p, c.orientation, c.row, c.col);
            r.spots[p] = sheets[s].spot(p);
            r.sheetOf[p] = static_cast<std::int32_t>(s);
            ++r.placed;
            placed = true;
        }
    }
    r.model = &model;
    r.sheets = static_cast<std::uint32_t>(sheets.size());
    r.lastSheetUse = sheets.empty() ? 0.0 : sheets.back().length();
    return r;
}

std::vector<std::uint32_t> orderBy(const Model& model, const std::function<double(const ItemModel&)>& key) {
    std::vector<std::uint32_t> order(model.pieces.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return key(model.items[model.pieces[a]]) > key(model.items[model.pieces[b]]);
    });
    return order;
}

// The orders the constructions start from: largest area, longest side and
// widest first.
std::vector<std::vector<std::uint32_t>> startOrders(const Model& model) {
    auto longest = [](const ItemModel& i) {
        const Orientation& o = i.orientations.front();
        return std::max(o.width, o.height);
    };
    auto tallest = [](const ItemModel& i) {
        double h = 0.0;
        for (const Orientation& o : i.orientations) h = std::max(h, std::min(o.height, o.width));
        return h;
    };
    return {orderBy(model, [](const ItemModel& i) { return i.area; }), orderBy(model, longest),
            orderBy(model, tallest)};
}

// Takes the pieces out one at a time, furthest right first, and puts each
// back at its first exact fit when that ends further left: holes the search
// left open are filled and the strip's end gets free columns. A few passes,
// while they gain.
void compact(Layout& layout) {
    const Model& model = layout.model();
    const std::size_t n = model.pieces.size();
    std::vector<std::size_t> order(n);
    for (int pass = 0; pass < 4; ++pass) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        auto edge = [&](std::size_t p) { return model.rightEdge(layout.orientationOf(p), layout.spot(p).col); };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return edge(a) > edge(b); });
        bool gained = false;
        for (std::size_t p : order) {
            const Spot old = layout.spot(p);
            const double before = edge(p);
            layout.remove(p);
            const Choice c = firstFitChoice(layout, model.items[model.pieces[p]], Score::RightEdge);
            if (c.found && c.score < before) {
                layout.add(p, c.orientation, c.row, c.col);
                gained = true;
            } else {
                layout.add(p, old.orientation, old.row, old.col);
            }
        }
        if (!gained) break;
    }
}

// A piece's cells' box in the occupancy frame.
struct Box {
    std::uint32_t row0, col0, row1, col1;  // one past the last row and column
    bool meets(const Box& o) const { return row0 < o.row1 && o.row0 < row1 && col0 < o.col1 && o.col0 < col1; }
};

Box boxOf(const Layout& layout, std::size_t piece) {
    const Spot& s = layout.spot(piece);
    const Orientation& o = layout.orientationOf(piece);
    return Box{s.row, s.col, s.row + o.rows, s.col + o.cols};
}

struct Candidate {
    std::uint64_t overlap;
    Spot spot;
};

class StripSqueeze {
public:
    StripSqueeze(const Model& model, std::uint64_t seed, const Budget& budget, Result& best,
                 const std::function<void(const Result&)>& onImproved, Team* team, unsigned member)
        : m_model(model),
          m_random(seed),
          m_stop(budget, best.iterations),
          m_best(best),
          m_onImproved(onImproved),
          m_team(team),
          m_member(member),
          m_nextMeeting(best.iterations + Team::kMovesPerMeeting) {}

    void run() {
        std::uint32_t narrowest = 0;  // no strip is narrower than its widest piece
        for (std::uint32_t item : m_model.pieces) {
            std::uint32_t w = std::numeric_limits<std::uint32_t>::max();
            for (const Orientation& o : m_model.items[item].orientations) w = std::min(w, o.cols - 2 * m_model.margin);
            narrowest = std::max(narrowest, w);
        }
        std::uint32_t step = std::max<std::uint32_t>(1, m_best.cols / 50);
        while (!halt()) {
            // A layout adopted from the team is squeezed at the step this
            // search had reached.
            m_adopted = false;
            if (m_best.cols <= narrowest || m_best.cols - step < narrowest) {
                if (step == 1) m_shortest = true;
                step = 1;
                continue;
            }
            const std::uint32_t target = m_best.cols - step;
            if (attempt(target)) {
                step = std::max<std::uint32_t>(1, std::min(step * 2, m_best.cols / 50));
            } else if (!m_adopted) {
                step = std::max<std::uint32_t>(1, step / 2);
            }
        }
    }

private:
    // True when this phase is over. In a team it also meets the others
    // every Team::kMovesPerMeeting moves, and once its own budget is spent
    // keeps meeting them until all are; m_adopted is set when a meeting
    // replaced the best (the attempt on the old one is then dropped).
    bool halt() {
        const bool spent = m_shortest || m_stop.stop();
        if (!m_team) return spent;
        if (m_over) return true;
        if (!spent && m_best.iterations < m_nextMeeting) return false;
        for (;;) {
            bool adopted = false;
            const bool goOn = m_team->meet(m_member, m_best, spent, adopted);
            m_adopted = m_adopted || adopted;
            m_nextMeeting = m_best.iterations + Team::kMovesPerMeeting;
            if (!goOn) {
                m_over = true;
                return true;
            }
            if (!spent) return false;
        }
    }

    // Squeezes the best layout into target columns and drives the overlap
    // to zero; true (and a new best) when it gets there.
    bool attempt(std::uint32_t target) {
        Layout layout(m_model, target);
        const std::size_t n = m_model.pieces.size();
        for (std::size_t p = 0; p < n; ++p) {
            const Spot& s = m_best.spots[p];
            const Orientation& o = m_model.items[m_model.pieces[p]].orientations[s.orientation];
            layout.add(p, s.orientation, s.row, std::min(s.col, layout.maxCol(o)));
        }
        // Moves before the attempt gives up and starts again from the best
        // layout with fresh weights.
        const std::uint64_t budget = 400 * static_cast<std::uint64_t>(n) + 200;
        std::vector<std::size_t> overlapping;
        std::vector<std::uint64_t> own(n);
        for (std::size_t p = 0; p < n; ++p) own[p] = layout.overlapOf(p);
        std::uint64_t lowest = layout.totalOverlap();
        std::size_t idle = 0;
        for (std::uint64_t moves = 0; layout.totalOverlap() > 0; ++moves) {
            if (moves >= budget || halt() || m_adopted) {
                return false;
            }
            overlapping.clear();
            for (std::size_t p = 0; p < n; ++p)
                if (own[p] > 0) overlapping.push_back(p);
            const std::size_t moved = overlapping[m_random.below(overlapping.size())];
            const Box before = boxOf(layout, moved);
            relocate(layout, moved);
            // Only pieces near the old or the new place can have changed.
            const Box after = boxOf(layout, moved);
            for (std::size_t p = 0; p < n; ++p) {
                const Box b = boxOf(layout, p);
                if (p == moved || b.meets(before) || b.meets(after)) own[p] = layout.overlapOf(p);
            }
            ++m_best.iterations;
            // A sweep over the overlapping pieces without progress: weigh
            // the overlaps that remain, so the next moves avoid them.
            if (layout.totalOverlap() < lowest) {
                lowest = layout.totalOverlap();
                idle = 0;
            } else if (++idle >= overlapping.size()) {
                layout.raiseWeights();
                idle = 0;
            }
        }
        compact(layout);
        Result r = snapshot(layout);
        r.iterations = m_best.iterations;
        r.constructiveLength = m_best.constructiveLength;
        m_best = std::move(r);
        m_onImproved(m_best);
        return true;
    }

    // Moves one piece to the best place found: a place that fits exactly if
    // any orientation has one (the leftmost), else the least overlap among
    // sampled places refined by a shrinking local descent.
    void relocate(Layout& layout, std::size_t piece) {
        const Spot old = layout.spot(piece);
        layout.remove(piece);
        const ItemModel& item = m_model.items[m_model.pieces[piece]];
        const Occupancy& occ = layout.occupancy();

        // A place where the piece fits outright, if the strip has one. The
        // scan over the whole strip is the costliest query of a move, and in
        // a tight strip it mostly fails: after each failure for an item the
        // next tries for it are skipped, more of them the more it fails.
        const std::uint32_t itemIndex = m_model.pieces[piece];
        if (m_skipFit[itemIndex] > 0) {
            --m_skipFit[itemIndex];
        } else {
            const Choice fit = firstFitChoice(layout, item, Score::LeftColumn);
            if (fit.found) {
                m_fitBackoff[itemIndex] = 0;
                layout.add(piece, fit.orientation, fit.row, fit.col);
                return;
            }
            m_fitBackoff[itemIndex] = std::min<std::uint32_t>(2 * m_fitBackoff[itemIndex] + 1, 15);
            m_skipFit[itemIndex] = m_fitBackoff[itemIndex];
        }
        // Sampled places ranked by plain overlap (packed, cheap); the few
        // best by the weighted cost, which then guides a local descent.
        std::vector<Candidate>& ranked = m_candidates;
        ranked.clear();
        auto sample = [&](std::uint32_t o, std::uint32_t row, std::uint32_t col) {
            ranked.push_back({occ.overlap(*item.orientations[o].mask, row, col), Spot{o, row, col, true}});
        };
        sample(old.orientation, std::min(old.row, layout.maxRow(item.orientations[old.orientation])),
               std::min(old.col, layout.maxCol(item.orientations[old.orientation])));
        constexpr std::uint32_t kSamples = 32;
        for (std::uint32_t o = 0; o < item.orientations.size(); ++o) {
            const Orientation& orient = item.orientations[o];
            for (std::uint32_t s = 0; s < kSamples; ++s)
                sample(o, m_random.below(layout.maxRow(orient) + 1ULL), m_random.below(layout.maxCol(orient) + 1ULL));
        }
        const std::size_t keep = std::min<std::size_t>(4, ranked.size());
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(),
                          [](const Candidate& a, const Candidate& b) { return a.overlap < b.overlap; });
        auto cost = [&](const Spot& s) {
            return layout.weightedOverlap(item.orientations[s.orientation], s.row, s.col);
        };
        Spot best = ranked[0].spot;
        double bestCost = cost(best);
        for (std::size_t k = 1; k < keep; ++k) {
            const double c = cost(ranked[k].spot);
            if (c < bestCost) {
                bestCost = c;
                best = ranked[k].spot;
            }
        }
        // Local descent from the best sample, steps halving to one cell.
        const Orientation& orient = item.orientations[best.orientation];
        std::uint32_t step = std::max<std::uint32_t>(1, std::max(orient.rows, orient.cols) / 4);
        while (bestCost > 0.0) {
            const Spot from = best;
            const std::int64_t moves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& m : moves) {
                const std::int64_t row = std::int64_t{from.row} + m[0] * step, col = std::int64_t{from.col} + m[1] * step;
                if (row < 0 || col < 0 || row > layout.maxRow(orient) || col > layout.maxCol(orient)) continue;
                const Spot next{from.orientation, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), true};
                const double c = cost(next);
                if (c < bestCost) {
                    bestCost = c;
                    best = next;
                }
            }
            if (best.row == from.row && best.col == from.col) {
                if (step == 1) break;
                step /= 2;
            }
        }
        layout.add(piece, best.orientation, best.row, best.col);
    }

    const Model& m_model;
    Random m_random;
    Stopper m_stop;
    Result& m_best;
    const std::function<void(const Result&)>& m_onImproved;
    std::vector<Candidate> m_candidates;
    Team* m_team;
    unsigned m_member;
    std::uint64_t m_nextMeeting;
    bool m_adopted = false;  ///< a meeting replaced m_best
    bool m_over = false;     ///< the team ended the phase
    bool m_shortest = false; ///< no strip narrower than the widest piece
    std::vector<std::uint32_t> m_fitBackoff = std::vector<std::uint32_t>(m_model.items.size(), 0);
    std::vector<std::uint32_t> m_skipFit = std::vector<std::uint32_t>(m_model.items.size(), 0);
};

// Sheet form: swap two pieces of the order, keep the change when the
// result is no worse.
void searchSheetOrders(const Model& model, std::uint64_t seed, const Budget& budget, std::vector<std::uint32_t> order,
                       Result& best, const std::function<void(const Result&)>& onImproved) {
    Random random(seed);
    Stopper stop(budget, best.iterations);
    const std::size_t n = order.size();
    if (n < 2) return;
    while (!stop.stop()) {
        std::vector<std::uint32_t> next = order;
        std::swap(next[random.below(n)], next[random.below(n)]);
        Result r = constructSheets(model, next);
        r.iterations = ++best.iterations;
        r.constructiveLength = best.constructiveLength;
        if (!best.betterThan(r, true)) {
            order = std::move(next);
            if (r.betterThan(best, true)) {
                best = std::move(r);
                onImproved(best);
            }
        }
    }
}

}  // namespace

bool Result::betterThan(const Result& other, bool sheetForm) const {
    if (!sheetForm) return length < other.length;
    if (placed != other.placed) return placed > other.placed;
    if (sheets != other.sheets) return sheets < other.sheets;
    return lastSheetUse < other.lastSheetUse;
}

// The same layout on a lattice of half the cell size: every spot at twice
// its row and column (the finer rasters lie within the coarser ones).
Result refined(const Result& coarse, const Model& fine) {
    Layout layout(fine, 2 * coarse.cols);
    for (std::size_t p = 0; p < coarse.spots.size(); ++p)
        layout.add(p, coarse.spots[p].orientation, 2 * coarse.spots[p].row, 2 * coarse.spots[p].col);
    if (layout.totalOverlap() != 0) throw std::logic_error("refined layout overlaps");
    compact(layout);
    Result r = snapshot(layout);
    r.iterations = coarse.iterations;
    r.constructiveLength = coarse.constructiveLength;
    return r;
}

Team::Team(unsigned members) : m_active(members), m_posted(members, nullptr), m_spent(members, true) {}

bool Team::meet(unsigned member, Result& best, bool spent, bool& adopted) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_posted[member] = &best;
    m_spent[member] = spent;
    const std::uint64_t generation = m_generation;
    if (++m_arrived == m_active) {
        conclude();
    } else {
        m_wake.wait(hold, [&] { return m_generation != generation; });
    }
    const bool goOn = m_goOn;
    hold.unlock();
    // The champion is rewritten only when every member has come to the next
    // meeting, this one included: reading it here needs no lock.
    adopted = m_champion.betterThan(best, false);
    if (adopted) {
        const std::uint64_t own = best.iterations;
        best = m_champion;
        best.iterations = own;
    }
    return goOn;
}

void Team::leave(unsigned member) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_posted[member] = nullptr;
    m_spent[member] = true;
    --m_active;
    if (m_active > 0 && m_arrived == m_active) conclude();
}

// The last member to arrive: the best posted layout (ties to the lower
// member) becomes the champion, and the phase ends when all are spent.
void Team::conclude() {
    Result* winner = nullptr;
    bool allSpent = true;
    for (std::size_t i = 0; i < m_posted.size(); ++i) {
        if (!m_posted[i]) continue;
        if (!winner || m_posted[i]->betterThan(*winner, false)) winner = m_posted[i];
        allSpent = allSpent && m_spent[i];
        m_posted[i] = nullptr;
    }
    if (winner) m_champion = *winner;
    m_goOn = !allSpent;
    m_arrived = 0;
    ++m_generation;
    m_wake.notify_all();
}

Result runSearch(const std::vector<const Model*>& levels, std::uint64_t seed, const Budget& budget,
                 const std::function<void(const Result&)>& onImproved, Team* team, unsigned member) {
    const Model& model = *levels.front();
    const bool sheetForm = model.sheetForm;
    Result best;
    bool have = false;
    std::vector<std::uint32_t> bestOrder;
    // Without a search every lattice gets its constructions; with one the
    // coarse lattice's best starts it.
    for (std::size_t level = 0; level < (budget.improve ? 1 : levels.size()); ++level)
        for (const auto& order : startOrders(*levels[level])) {
            for (Score score : {Score::RightEdge, Score::LeftColumn}) {
                if (sheetForm && score == Score::RightEdge) continue;
                if (level > 0 && score == Score::LeftColumn) continue;  // rarely the best, and costly there
                Result r = sheetForm ? constructSheets(*levels[level], order)
                                     : constructStrip(*levels[level], order, score);
                if (!have || r.betterThan(best, sheetForm)) {
                    best = std::move(r);
                    bestOrder = order;
                    have = true;
                }
            }
        }
    best.constructiveLength = sheetForm ? best.lastSheetUse : best.length;
    onImproved(best);
    if (!budget.improve) return best;
    if (sheetForm) {
        searchSheetOrders(model, seed, budget, bestOrder, best, onImproved);
        return best;
    }
    // The coarse lattice moves pieces fast and gets the layout's shape; the
    // finer ones win back the area the coarse cells waste along outlines.
    constexpr double kCoarseShare = 0.3;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        Budget phase = budget;
        if (level + 1 < levels.size()) {
            const double share = kCoarseShare * static_cast<double>(level + 1);
            phase.deadline = budget.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                (budget.deadline - budget.start) * share);
            phase.maxIterations = static_cast<std::uint64_t>(static_cast<double>(budget.maxIterations) * share);
            if (budget.maxIterations && phase.maxIterations == 0) phase.maxIterations = 1;
        }
        if (level > 0) {
            best = refined(best, *levels[level]);
            onImproved(best);
        }
        StripSqueeze(*levels[level], seed + level, phase, best, onImproved, team, member).run();
    }
    return best;
}

}  // namespace ZEL::nesting
