// The strip squeeze: the strip is narrowed a few columns at a time; the
// pieces beyond the new end are pulled in and every overlapping piece is
// moved to its least-overlap place (sampled, then a local descent under cell
// weights that grow where overlaps persist) until none overlaps.
#include "nest/Squeeze.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "nest/Construct.h"
#include "nest/Team.h"

namespace ZEL::nesting {
namespace {

// The squeeze's memory of where overlaps keep coming back: a weight per
// frame cell, raised on every cell still overlapped when a sweep of moves
// made no progress. Weights start afresh with each attempt.
class OverlapTracker {
public:
    void reset(const Layout& layout) {
        m_weight.assign(layout.frameCells(), 1.0f);
        m_raisedIn.assign(layout.frameCells(), 0);
        m_round = 0;
    }

    /// Overlap of orientation o at (row, col) with what the layout holds,
    /// each cell counted by its weight: the guided-search cost of a move.
    /// O(cells of o).
    double cost(const Layout& layout, const Orientation& o, std::uint32_t row, std::uint32_t col) const {
        double total = 0.0;
        layout.forEachCell(o, row, col, [&](std::size_t at) {
            if (layout.piecesOn(at) > 0) total += static_cast<double>(m_weight[at]);
        });
        return total;
    }

    /// Raises the weight of every cell where pieces overlap now, once each.
    /// Every such cell lies under one of the overlapping pieces, so only
    /// their cells are visited.
    template <class Pieces>
    void raise(const Layout& layout, const Pieces& overlapping) {
        ++m_round;
        for (std::size_t piece : overlapping) {
            const Spot& s = layout.spot(piece);
            layout.forEachCell(layout.orientationOf(piece), s.row, s.col, [&](std::size_t at) {
                if (layout.piecesOn(at) > 1 && m_raisedIn[at] != m_round) {
                    m_raisedIn[at] = m_round;
                    m_weight[at] += 1.0f;
                }
            });
        }
    }

private:
    std::vector<float> m_weight;
    std::vector<std::uint32_t> m_raisedIn;  ///< the last round that raised the cell
    std::uint32_t m_round = 0;
};

// The pieces that overlap another, in ascending order, kept up
// to date from the pieces near each move.
class Overlapping {
public:
    explicit Overlapping(const Layout& layout) : m_own(layout.spots().size(), 0) {
        for (std::size_t p = 0; p < m_own.size(); ++p) {
            m_own[p] = layout.overlapOf(p);
            if (m_own[p] > 0) m_pieces.push_back(p);
        }
    }
    std::size_t size() const { return m_pieces.size(); }
    std::vector<std::size_t>::const_iterator begin() const { return m_pieces.begin(); }
    std::vector<std::size_t>::const_iterator end() const { return m_pieces.end(); }
    std::size_t pick(Random& random) const { return m_pieces[random.below(m_pieces.size())]; }

    /// The piece `moved` went from box before to box after.
    void update(const Layout& layout, std::size_t moved, const Box& before, const Box& after) {
        set(moved, layout.overlapOf(moved));
        auto near = [&](std::size_t p) { set(p, layout.overlapOf(p)); };
        layout.forEachMeeting(before, near);
        layout.forEachMeeting(after, near);
    }

private:
    void set(std::size_t p, std::uint64_t own) {
        if ((m_own[p] > 0) != (own > 0)) {
            const auto at = std::lower_bound(m_pieces.begin(), m_pieces.end(), p);
            if (own > 0) m_pieces.insert(at, p);
            else m_pieces.erase(at);
        }
        m_own[p] = own;
    }

    std::vector<std::uint64_t> m_own;
    std::vector<std::size_t> m_pieces;
};

struct Candidate {
    std::uint64_t overlap;
    Spot spot;
};

// The widest of every piece's narrowest orientation: no strip is narrower.
std::uint32_t narrowestStrip(const Model& model) {
    std::uint32_t narrowest = 0;
    for (std::uint32_t item : model.pieces) {
        std::uint32_t w = std::numeric_limits<std::uint32_t>::max();
        for (const Orientation& o : model.items[item].orientations) w = std::min(w, o.cols - 2 * model.margin);
        narrowest = std::max(narrowest, w);
    }
    return narrowest;
}

class StripSqueeze {
public:
    StripSqueeze(const Model& model, const SearchConfig& config, std::uint64_t seed, const Budget& budget,
                 Result& best, const std::function<void(const Result&)>& onImproved, Team* team, unsigned member)
        : m_model(model),
          m_config(config),
          m_random(seed),
          m_stop(budget, best.iterations),
          m_best(best),
          m_onImproved(onImproved),
          m_team(team),
          m_member(member),
          m_nextMeeting(best.iterations + config.movesPerMeeting),
          m_fitBackoff(model.items.size(), 0),
          m_skipFit(model.items.size(), 0),
          m_window(windowCols(model, config)) {}

    void run() {
        const std::uint32_t narrowest = narrowestStrip(m_model);
        // Steps are a share of the strip, or of the window where the strip
        // is longer: a long strip is squeezed a window's share at a time.
        auto widest = [&] { return std::min(m_best.cols, m_window) / m_config.stepDivisor; };
        std::uint32_t step = std::max<std::uint32_t>(1, widest());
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
                step = std::max<std::uint32_t>(1, std::min(step * 2, widest()));
            } else if (!m_adopted) {
                step = std::max<std::uint32_t>(1, step / 2);
            }
        }
    }

private:
    // True when this phase is over. In a team it also meets the others
    // every movesPerMeeting moves, and once its own budget is spent keeps
    // meeting them until all are; m_adopted is set when a meeting replaced
    // the best (the attempt on the old one is then dropped).
    bool halt() {
        const bool spent = m_shortest || m_stop.stop();
        if (!m_team) return spent;
        if (m_over) return true;
        if (!spent && m_best.iterations < m_nextMeeting) return false;
        for (;;) {
            bool adopted = false;
            const bool goOn = m_team->meet(m_member, m_best, spent, adopted);
            m_adopted = m_adopted || adopted;
            m_nextMeeting = m_best.iterations + m_config.movesPerMeeting;
            if (!goOn) {
                m_over = true;
                return true;
            }
            if (!spent) return false;
        }
    }

    // The layout of the best result squeezed into target columns: the
    // squeeze's one layout, rebuilt only when the best is wider than its
    // frame (a layout adopted from the team). A strip no longer than the
    // window loses its last columns (the pieces there are pulled in); a
    // longer one loses `step` columns at a random cut (the pieces right of
    // it move left), so that every part of it gets squeezed. Returns the
    // first column a piece may have moved from.
    std::uint32_t squeezeInto(std::uint32_t target) {
        if (!m_layout || m_layout->frameCapacity() < m_best.cols)
            m_layout = std::make_unique<Layout>(m_model, m_best.cols);
        m_layout->setCols(target);
        if (m_best.cols <= m_window) {
            m_layout->restore(m_best.spots);
            return 0;
        }
        const std::uint32_t step = m_best.cols - target;
        const std::uint32_t cut = step + m_random.below(m_best.cols - step);
        std::vector<Spot> shifted = m_best.spots;
        for (Spot& s : shifted)
            if (s.present && s.col >= cut) s.col -= step;
        m_layout->restore(shifted);
        return cut > m_window ? cut - m_window : 0;
    }

    // Squeezes the best layout into target columns and drives the overlap
    // to zero; true (and a new best) when it gets there.
    bool attempt(std::uint32_t target) {
        const std::uint32_t changedFrom = squeezeInto(target);
        Layout& layout = *m_layout;
        m_tracker.reset(layout);
        // Moves before giving up: in proportion to the pieces the window
        // holds (all of them on a strip no longer than it).
        const double share = std::min(1.0, static_cast<double>(m_window) / static_cast<double>(m_best.cols));
        const double involved = std::ceil(static_cast<double>(m_model.pieces.size()) * share);
        const std::uint64_t budget =
            m_config.attemptMovesPerPiece * static_cast<std::uint64_t>(involved) + m_config.attemptMovesFloor;
        Overlapping overlapping(layout);
        std::uint64_t lowest = layout.totalOverlap();
        std::size_t idle = 0;
        for (std::uint64_t moves = 0; layout.totalOverlap() > 0; ++moves) {
            if (moves >= budget || halt() || m_adopted) return false;
            const std::size_t sweep = overlapping.size();
            const std::size_t moved = overlapping.pick(m_random);
            const Box before = layout.boxOf(moved);
            relocate(layout, moved);
            // Only pieces near the old or the new place can have changed.
            overlapping.update(layout, moved, before, layout.boxOf(moved));
            ++m_best.iterations;
            // A sweep over the overlapping pieces without progress: weigh
            // the overlaps that remain, so the next moves avoid them.
            if (layout.totalOverlap() < lowest) {
                lowest = layout.totalOverlap();
                idle = 0;
            } else if (++idle >= sweep) {
                m_tracker.raise(layout, overlapping);
                idle = 0;
            }
        }
        compact(layout, m_config, changedFrom);
        Result r = snapshot(layout);
        r.iterations = m_best.iterations;
        r.origin = m_best.origin;
        m_best = std::move(r);
        m_onImproved(m_best);
        return true;
    }

    // A place where the piece fits outright, if the strip has one. The scan
    // over the strip is the costliest query of a move, and in a tight strip
    // it mostly fails: after each failure for an item the next tries for it
    // are skipped, more of them the more it fails.
    bool fitOutright(Layout& layout, std::size_t piece) {
        const std::uint32_t itemIndex = m_model.pieces[piece];
        if (m_skipFit[itemIndex] > 0) {
            --m_skipFit[itemIndex];
            return false;
        }
        const Range range = windowAround(layout, layout.spot(piece).col);
        const Choice fit = firstFitChoiceIn(layout, m_model.items[itemIndex], Score::LeftColumn, range.from, range.to);
        if (fit.found) {
            m_fitBackoff[itemIndex] = 0;
            layout.add(piece, fit.orientation, fit.row, fit.col);
            return true;
        }
        m_fitBackoff[itemIndex] = std::min<std::uint32_t>(2 * m_fitBackoff[itemIndex] + 1, m_config.fitBackoffCap);
        m_skipFit[itemIndex] = m_fitBackoff[itemIndex];
        return false;
    }

    // Sampled places ranked by plain overlap (packed, cheap); the best of the
    // few best by the weighted cost, and that cost.
    Spot bestSample(const Layout& layout, const ItemModel& item, const Spot& old, double& bestCost) {
        const Occupancy& occ = layout.occupancy();
        std::vector<Candidate>& ranked = m_candidates;
        ranked.clear();
        auto sample = [&](std::uint32_t o, std::uint32_t row, std::uint32_t col) {
            ranked.push_back({occ.overlap(*item.orientations[o].mask, row, col), Spot{o, row, col, true}});
        };
        sample(old.orientation, std::min(old.row, layout.maxRow(item.orientations[old.orientation])),
               std::min(old.col, layout.maxCol(item.orientations[old.orientation])));
        const Range range = windowAround(layout, old.col);
        for (std::uint32_t o = 0; o < item.orientations.size(); ++o) {
            const Orientation& orient = item.orientations[o];
            const std::uint32_t from = std::min(range.from, layout.maxCol(orient));
            const std::uint32_t to = std::min(range.to, layout.maxCol(orient));
            for (std::uint32_t s = 0; s < m_config.samplesPerOrientation; ++s)
                sample(o, m_random.below(layout.maxRow(orient) + 1ULL), from + m_random.below(to - from + 1ULL));
        }
        const std::size_t keep = std::min<std::size_t>(m_config.rankedSamples, ranked.size());
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(),
                          [](const Candidate& a, const Candidate& b) { return a.overlap < b.overlap; });
        Spot best = ranked[0].spot;
        bestCost = cost(layout, item, best);
        for (std::size_t k = 1; k < keep; ++k) {
            const double c = cost(layout, item, ranked[k].spot);
            if (c < bestCost) {
                bestCost = c;
                best = ranked[k].spot;
            }
        }
        return best;
    }

    // The columns a move of a piece at column col searches: the whole strip
    // when it is no longer than the window, else the window centred on col.
    struct Range {
        std::uint32_t from, to;
    };
    Range windowAround(const Layout& layout, std::uint32_t col) const {
        const std::uint32_t last = layout.cols() + 2 * m_model.margin;
        if (layout.cols() <= m_window) return Range{0, last};
        const std::uint32_t half = m_window / 2;
        const std::uint32_t from = col > half ? col - half : 0;
        return Range{from, std::min(last, from + m_window)};
    }

    double cost(const Layout& layout, const ItemModel& item, const Spot& s) const {
        return m_tracker.cost(layout, item.orientations[s.orientation], s.row, s.col);
    }

    // Local descent from `best`, steps halving to one cell.
    Spot descend(const Layout& layout, const ItemModel& item, Spot best, double bestCost) const {
        const Orientation& orient = item.orientations[best.orientation];
        std::uint32_t step = std::max<std::uint32_t>(1, std::max(orient.rows, orient.cols) / m_config.descentDivisor);
        while (bestCost > 0.0) {
            const Spot from = best;
            const std::int64_t moves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& m : moves) {
                const std::int64_t row = std::int64_t{from.row} + m[0] * step, col = std::int64_t{from.col} + m[1] * step;
                if (row < 0 || col < 0 || row > layout.maxRow(orient) || col > layout.maxCol(orient)) continue;
                const Spot next{from.orientation, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), true};
                const double c = cost(layout, item, next);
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
        return best;
    }

    // Moves one piece to the best place found: a place that fits exactly if
    // any orientation has one (the leftmost), else the least overlap among
    // sampled places refined by a shrinking local descent.
    void relocate(Layout& layout, std::size_t piece) {
        const Spot old = layout.spot(piece);
        layout.remove(piece);
        if (fitOutright(layout, piece)) return;
        const ItemModel& item = m_model.items[m_model.pieces[piece]];
        double bestCost = 0.0;
        const Spot start = bestSample(layout, item, old, bestCost);
        layout.add(piece, descend(layout, item, start, bestCost));
    }

    const Model& m_model;
    const SearchConfig& m_config;
    Random m_random;
    Stopper m_stop;
    Result& m_best;
    const std::function<void(const Result&)>& m_onImproved;
    std::vector<Candidate> m_candidates;
    Team* m_team;
    unsigned m_member;
    std::uint64_t m_nextMeeting;
    bool m_adopted = false;   ///< a meeting replaced m_best
    bool m_over = false;      ///< the team ended the phase
    bool m_shortest = false;  ///< no strip narrower than the widest piece
    std::vector<std::uint32_t> m_fitBackoff;
    std::vector<std::uint32_t> m_skipFit;
    std::uint32_t m_window;  ///< columns a move searches on a long strip
    std::unique_ptr<Layout> m_layout;
    OverlapTracker m_tracker;
};

}  // namespace

void squeezeStrip(const Model& model, const SearchConfig& config, std::uint64_t seed, const Budget& budget,
                  Result& best, const std::function<void(const Result&)>& onImproved, Team* team, unsigned member) {
    StripSqueeze(model, config, seed, budget, best, onImproved, team, member).run();
}

}  // namespace ZEL::nesting
