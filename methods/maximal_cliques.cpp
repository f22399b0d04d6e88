// The maximal cliques of the graph of species alike.
//
// The graph is built in the mean order of the letters: between finite means
// by the sorted sweep (runs within the smallest lsd set word by word, the
// band between the smallest and the largest tested pair by pair), pairs
// with an infinite mean one by one, a NaN mean alike with none. Species
// alike lie near one another in that order, so each row keeps only the
// short span of words its partners can occupy (memory about the species
// times their partners, not the species squared), and the search confines
// its operations to the words its candidates can occupy.
//
// The search keeps R (the group so far), P (candidates alike with all of R)
// and X (species alike with all of R already explored). At each step it
// counts |P n N(u)| for every u in P u X: an X species alike with all of P
// ends the branch (every group here could take it); P species alike with
// all other candidates belong to every maximal group here and join R at
// once; the pivot (largest count) leaves only the candidates it is not
// alike with to branch on.
// Tested in tests/methods/letter_groups_test.cpp.
#include "methods/maximal_cliques.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>

#include "methods/means_alike.h"
#include "methods/sorted_sweep.h"

namespace taxweight::methods {

namespace {

using Word = std::uint64_t;
constexpr std::size_t kWordBits = 64;

Word bit(std::size_t t) { return Word{1} << (t % kWordBits); }

// The graph as one row of bits a species, in mean order. A row keeps only
// the words its species' partners can occupy: the span of the largest lsd
// about a finite mean, all of them for an infinite one, none for a NaN.
class AlikeRows {
 public:
  std::size_t n = 0, words = 0;
  std::vector<std::size_t> first, end;  // the row's nonzero words lie in [first, end)

  // Rows of the positions [lo[v], hi[v]) each.
  AlikeRows(std::size_t species, const std::vector<std::size_t>& lo,
            const std::vector<std::size_t>& hi)
      : n(species),
        words((species + kWordBits - 1) / kWordBits),
        first(species),
        end(species),
        base_(species) {
    std::size_t size = 0;
    for (std::size_t v = 0; v < n; ++v) {
      first[v] = lo[v] / kWordBits;
      end[v] = hi[v] > lo[v] ? (hi[v] - 1) / kWordBits + 1 : first[v];
      // Unsigned arithmetic wraps: base + w is the pool index of word w.
      base_[v] = size - first[v];
      size += end[v] - first[v];
    }
    pool_.assign(size, 0);
  }

  // Word w of row v. Precondition: first[v] <= w < end[v].
  Word word(std::size_t v, std::size_t w) const { return pool_[base_[v] + w]; }

  void join(std::size_t a, std::size_t b) {
    pool_[base_[a] + b / kWordBits] |= bit(b);
    pool_[base_[b] + a / kWordBits] |= bit(a);
  }
  // Bits [lo, hi) of row v.
  void join_run(std::size_t v, std::size_t lo, std::size_t hi) {
    for (std::size_t t = lo; t < hi;) {
      const std::size_t from = t % kWordBits;
      const std::size_t to = std::min(kWordBits, from + (hi - t));
      const Word ones = to - from == kWordBits ? ~Word{0} : ((Word{1} << (to - from)) - 1) << from;
      pool_[base_[v] + t / kWordBits] |= ones;
      t += to - from;
    }
  }
  // Narrows each row's words to those that hold a bit.
  void trim() {
    for (std::size_t v = 0; v < n; ++v) {
      while (first[v] < end[v] && word(v, first[v]) == 0) ++first[v];
      while (end[v] > first[v] && word(v, end[v] - 1) == 0) --end[v];
    }
  }

 private:
  std::vector<std::size_t> base_;
  std::vector<Word> pool_;
};

// The mean order: +inf at positions [0, begin), the finite means [begin,
// end), -inf [end, defined), NaN after.
struct Blocks {
  std::size_t begin = 0, end = 0, defined = 0;
};

Blocks blocks_of(std::span<const float> means, std::span<const std::size_t> order) {
  Blocks b;
  auto mean = [&](std::size_t p) { return means[order[p]]; };
  while (b.begin < order.size() && std::isinf(mean(b.begin)) && mean(b.begin) > 0) ++b.begin;
  b.end = b.begin;
  while (b.end < order.size() && std::isfinite(mean(b.end))) ++b.end;
  b.defined = b.end;
  while (b.defined < order.size() && !std::isnan(mean(b.defined))) ++b.defined;
  return b;
}

AlikeRows alike_rows(std::span<const float> means, std::span<const std::size_t> order,
                     const PairLsd& lsd) {
  const std::size_t n = order.size();
  const Blocks k = blocks_of(means, order);
  auto mean = [&](std::size_t p) { return means[order[p]]; };
  auto test = [&](AlikeRows& g, std::size_t a, std::size_t b) {
    if (means_alike(mean(a), mean(b), lsd(order[a], order[b]))) g.join(a, b);
  };
  // Every pair is tested where the bounds are unusable; a finite mean can be
  // alike with an infinite one only under an infinite lsd.
  const bool sweep = !bounds_unusable(lsd);
  const bool finite_meets_infinite =
      k.defined > k.end - k.begin && !(lsd.largest() < std::numeric_limits<float>::infinity());
  SweepRuns runs;
  if (sweep)
    runs = sweep_runs(
        k.end - k.begin, [&](std::size_t i) { return mean(k.begin + i); }, lsd);
  std::vector<std::size_t> lo(n, 0), hi(n, 0);
  for (std::size_t p = 0; p < k.defined; ++p) {
    hi[p] = k.defined;
    if (sweep && !finite_meets_infinite && p >= k.begin && p < k.end) {
      lo[p] = k.begin + runs.far_lo[p - k.begin];
      hi[p] = k.begin + runs.far_hi[p - k.begin];
    }
  }
  AlikeRows g(n, lo, hi);
  if (!sweep) {
    for (std::size_t a = 0; a < k.defined; ++a) {
      for (std::size_t b = a + 1; b < k.defined; ++b) test(g, a, b);
    }
  } else {
    for (std::size_t i = 0; i < k.end - k.begin; ++i) {
      const std::size_t p = k.begin + i;
      g.join_run(p, k.begin + runs.near_lo[i], p);
      g.join_run(p, p + 1, k.begin + runs.near_hi[i]);
      for (std::size_t t = runs.near_hi[i]; t < runs.far_hi[i]; ++t) test(g, p, k.begin + t);
    }
    for (std::size_t a = 0; a < k.defined; ++a) {
      if (a >= k.begin && a < k.end) continue;
      for (std::size_t b = 0; b < k.defined; ++b) {
        const bool infinite = b < k.begin || b >= k.end;
        if (b != a && (!infinite || b > a)) test(g, a, b);
      }
    }
  }
  g.trim();
  return g;
}

// The search, one level of scratch a depth.
class CliqueSearch {
 public:
  CliqueSearch(const AlikeRows& g, std::size_t max_letters, std::uint64_t work)
      : g_(g), max_letters_(max_letters), budget_(work) {}

  // False when beyond the bound or the budget.
  bool run() {
    Level& root = level(0);
    std::fill(root.p.begin(), root.p.end(), 0);
    std::fill(root.x.begin(), root.x.end(), 0);
    for (std::size_t v = 0; v < g_.n; ++v) root.p[v / kWordBits] |= bit(v);
    return g_.n == 0 || expand(0, 0, g_.words);
  }
  LetterPositions cliques;

 private:
  struct Candidate {
    std::size_t vertex, count;
  };
  struct Level {
    std::vector<Word> p, x, branch;
    std::vector<Candidate> candidates;
  };

  Level& level(std::size_t depth) {
    while (levels_.size() <= depth) {
      levels_.emplace_back();
      levels_.back().p.resize(g_.words);
      levels_.back().x.resize(g_.words);
      levels_.back().branch.resize(g_.words);
    }
    return levels_[depth];
  }

  // |P n N(u)| over the words [lo, hi).
  std::size_t alike_candidates(const Word* p, std::size_t u, std::size_t lo, std::size_t hi) {
    const std::size_t a = std::max(lo, g_.first[u]), b = std::min(hi, g_.end[u]);
    std::size_t count = 0;
    for (std::size_t w = a; w < b; ++w) {
      count += static_cast<std::size_t>(std::popcount(p[w] & g_.word(u, w)));
    }
    work_ += b > a ? b - a : 0;
    return count;
  }

  // words[w] &= row v, for w in [lo, hi).
  void keep_alike(Word* words, std::size_t v, std::size_t lo, std::size_t hi) const {
    const std::size_t a = std::min(hi, std::max(lo, g_.first[v]));
    const std::size_t b = std::max(a, std::min(hi, g_.end[v]));
    std::fill(words + lo, words + a, Word{0});
    for (std::size_t w = a; w < b; ++w) words[w] &= g_.word(v, w);
    std::fill(words + b, words + hi, Word{0});
  }

  bool report() {
    cliques.push_back(r_);
    std::sort(cliques.back().begin(), cliques.back().end());
    return cliques.size() <= max_letters_;
  }

  // Counts every candidate of the level; false when an X species is alike
  // with all of P (no maximal group here).
  bool count_candidates(Level& l, std::size_t lo, std::size_t hi, std::size_t in_p) {
    l.candidates.clear();
    for (std::size_t w = lo; w < hi; ++w) {
      for (Word bits = l.p[w] | l.x[w]; bits != 0; bits &= bits - 1) {
        const std::size_t u = w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
        const std::size_t count = alike_candidates(l.p.data(), u, lo, hi);
        if ((l.p[w] & bit(u)) == 0 && count == in_p) return false;
        l.candidates.push_back({u, count});
      }
    }
    return true;
  }

  // Moves the candidates alike with all other candidates into R; returns
  // how many moved.
  std::size_t take_universal(Level& l, std::size_t lo, std::size_t hi, std::size_t in_p) {
    std::size_t taken = 0;
    for (const Candidate& c : l.candidates) {
      const Word b = bit(c.vertex);
      Word& pw = l.p[c.vertex / kWordBits];
      if ((pw & b) == 0 || c.count + 1 != in_p) continue;
      pw &= ~b;
      r_.push_back(c.vertex);
      keep_alike(l.x.data(), c.vertex, lo, hi);
      work_ += hi - lo;
      ++taken;
    }
    return taken;
  }

  bool expand(std::size_t depth, std::size_t lo, std::size_t hi) {
    Level& l = level(depth);
    while (lo < hi && (l.p[lo] | l.x[lo]) == 0) ++lo;
    while (hi > lo && (l.p[hi - 1] | l.x[hi - 1]) == 0) --hi;
    std::size_t in_p = 0;
    for (std::size_t w = lo; w < hi; ++w) in_p += static_cast<std::size_t>(std::popcount(l.p[w]));
    const bool x_empty =
        std::all_of(l.x.begin() + static_cast<std::ptrdiff_t>(lo),
                    l.x.begin() + static_cast<std::ptrdiff_t>(hi), [](Word w) { return w == 0; });
    if (in_p == 0) return !x_empty || report();
    if (!count_candidates(l, lo, hi, in_p)) return true;
    if (work_ > budget_) return false;
    const std::size_t mark = r_.size();
    in_p -= take_universal(l, lo, hi, in_p);
    const bool ok = in_p == 0 ? (any_x(l, lo, hi) || report()) : branch(depth, lo, hi);
    r_.resize(mark);
    return ok;
  }

  bool any_x(const Level& l, std::size_t lo, std::size_t hi) const {
    for (std::size_t w = lo; w < hi; ++w) {
      if (l.x[w] != 0) return true;
    }
    return false;
  }

  // The candidates of the level that the pivot is not alike with, each in turn.
  bool branch(std::size_t depth, std::size_t lo, std::size_t hi) {
    Level& l = level(depth);
    const Candidate* pivot = nullptr;
    for (const Candidate& c : l.candidates) {
      const bool live =
          ((l.p[c.vertex / kWordBits] | l.x[c.vertex / kWordBits]) & bit(c.vertex)) != 0;
      if (live && (pivot == nullptr || c.count > pivot->count)) pivot = &c;
    }
    const std::size_t u = pivot->vertex;
    for (std::size_t w = lo; w < hi; ++w) {
      l.branch[w] = w >= g_.first[u] && w < g_.end[u] ? l.p[w] & ~g_.word(u, w) : l.p[w];
    }
    for (std::size_t w = lo; w < hi; ++w) {
      for (Word bits = l.branch[w]; bits != 0; bits &= bits - 1) {
        const std::size_t v = w * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
        const std::size_t a = std::max(lo, g_.first[v]), b = std::max(a, std::min(hi, g_.end[v]));
        Level& child = level(depth + 1);
        for (std::size_t k = a; k < b; ++k) {
          child.p[k] = l.p[k] & g_.word(v, k);
          child.x[k] = l.x[k] & g_.word(v, k);
        }
        work_ += b - a;
        r_.push_back(v);
        const bool ok = expand(depth + 1, a, b);
        r_.pop_back();
        if (!ok) return false;
        l.p[w] &= ~bit(v);
        l.x[w] |= bit(v);
      }
    }
    return true;
  }

  const AlikeRows& g_;
  std::size_t max_letters_;
  std::uint64_t budget_;
  std::uint64_t work_ = 0;
  std::vector<std::size_t> r_;
  std::deque<Level> levels_;
};

}  // namespace

std::optional<LetterPositions> maximal_cliques(std::span<const float> means,
                                               std::span<const std::size_t> order,
                                               const PairLsd& lsd, std::size_t max_letters,
                                               std::uint64_t work) {
  const AlikeRows g = alike_rows(means, order, lsd);
  CliqueSearch search(g, max_letters, work);
  if (!search.run()) return std::nullopt;
  std::sort(search.cliques.begin(), search.cliques.end(), letter_before);
  return std::move(search.cliques);
}

bool letter_before(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return a.size() < b.size();
}

}  // namespace taxweight::methods
