// The sweep: the bits of D, WD and WA (and of the steps before them) over
// every discrete grouping of up to 100 species into up to 7 states and over a
// grid of measured designs, printed as one digest a chunk, or case by case
// for one chunk. The same program built for two targets must print the same
// lines; .ci/cross compares x86-64 with each emulated target.
//
//   taxweight_sweep digest discrete FROM TO   one line per number of species
//   taxweight_sweep list discrete N           every grouping of N species
//   taxweight_sweep digest continuous         one line per number of species
//   taxweight_sweep list continuous SPECIES   every design of SPECIES species
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sweep_adapter.h"

namespace taxweight::sweep {
namespace {

constexpr std::int32_t kMaxSpecies = 100;
constexpr std::int32_t kMaxStates = 7;

// Every NaN is the same answer: the report shows "NaN" whatever the sign and
// payload, and the x87 gives its negative default NaN where software gives
// the positive one.
std::uint32_t bits(float f) {
  return std::isnan(f) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(f);
}

// FNV-1a over the values, least significant byte first on every target.
class Digest {
 public:
  void add(std::uint64_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) {
      hash_ = (hash_ ^ ((value >> (8 * b)) & 0xFF)) * 0x100000001B3u;
    }
  }
  void add(float f) { add(bits(f), 4); }
  std::uint64_t hash() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

// Every partition of n into at most kMaxStates parts, largest first: the
// counts per state of every grouping (the degree depends on the counts
// alone, not on which state holds which count).
void for_each_grouping(std::int32_t n,
                       const std::function<void(std::span<const std::int32_t>)>& visit) {
  std::array<std::int32_t, kMaxStates> counts{};
  std::function<void(std::int32_t, std::int32_t, std::size_t)> place =
      [&](std::int32_t rest, std::int32_t largest, std::size_t used) {
        if (rest == 0) return visit(std::span<const std::int32_t>(counts.data(), used));
        if (used == counts.size()) return;
        for (std::int32_t c = std::min(rest, largest); c >= 1; --c) {
          counts[used] = c;
          place(rest - c, c, used + 1);
        }
      };
  place(n, n, 0);
}

int discrete(bool list, std::int32_t from, std::int32_t to) {
  for (std::int32_t n = from; n <= to; ++n) {
    Digest digest;
    std::uint64_t groupings = 0;
    for_each_grouping(n, [&](std::span<const std::int32_t> counts) {
      const DiscreteBits r = weigh_discrete(counts);
      ++groupings;
      if (list) {
        std::string text;
        for (std::int32_t c : counts) {
          if (!text.empty()) text += ',';
          text += std::to_string(c);
        }
        std::printf("%s prod=%lld g=%08x d=%08x wd=%08x wa=%08x\n", text.c_str(),
                    static_cast<long long>(r.prod), bits(r.g), bits(r.d), bits(r.wd), bits(r.wa));
      }
      digest.add(static_cast<std::uint64_t>(r.prod), 8);
      digest.add(r.g);
      digest.add(r.d);
      digest.add(r.wd);
      digest.add(r.wa);
    });
    std::printf("discrete species=%d groupings=%llu digest=%016llx\n", n,
                static_cast<unsigned long long>(groupings),
                static_cast<unsigned long long>(digest.hash()));
  }
  return 0;
}

// ---- The grid of measured designs ------------------------------------------

// A decimal as a reading gives it: correctly rounded on every target.
float decimal(long long hundredths) {
  const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(hundredths));
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", hundredths < 0 ? "-" : "", magnitude / 100,
                magnitude % 100);
  return std::strtof(text, nullptr);
}

// A fixed linear congruential sequence, the same on every target.
std::uint32_t scramble(std::int32_t j, std::int32_t i, std::uint32_t seed) {
  std::uint64_t x = seed * 6364136223846793005u +
                    static_cast<std::uint64_t>(j) * 1442695040888963407u +
                    static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15u;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9u;
  return static_cast<std::uint32_t>(x >> 32);
}

struct Pattern {
  const char* name;
  float (*value)(std::int32_t j, std::int32_t i, std::int32_t species);
};

// Measurement patterns: species j, specimen i (from 1) of `species` species.
// Binary fractions are exact; decimals come from strtof.
const Pattern kPatterns[] = {
    // Means in steps of 0.5, each species spread by 0.375: pairs cross the
    // least significant difference together as q grows.
    {"ladder",
     [](std::int32_t j, std::int32_t i, std::int32_t) {
       return 10.0f + 0.5f * static_cast<float>(j - 1) + 0.125f * static_cast<float>((i - 1) % 4);
     }},
    // Two decimals, as a caliper reads them.
    {"decimal", [](std::int32_t j, std::int32_t i,
                   std::int32_t) { return decimal(2000 + (j * 37 + i * 11) % 200); }},
    // Tightly clustered about 1000, 2^-13 apart: the sums of squares cancel.
    {"clustered",
     [](std::int32_t j, std::int32_t i, std::int32_t) {
       return 1000.0f + std::ldexp(static_cast<float>((j * 7 + i * 3) % 13), -13);
     }},
    // Clustered about 100, 2^-7 apart: the residual sum of squares keeps only
    // a few of its bits.
    {"near-clustered",
     [](std::int32_t j, std::int32_t i, std::int32_t) {
       return 100.0f + std::ldexp(static_cast<float>((j * 5 + i * 3) % 9), -7);
     }},
    {"identical", [](std::int32_t, std::int32_t, std::int32_t) { return 5.5f; }},
    {"scattered",
     [](std::int32_t j, std::int32_t i, std::int32_t) {
       return decimal(static_cast<long long>(scramble(j, i, 1) % 1000000));
     }},
    {"negative",
     [](std::int32_t j, std::int32_t i, std::int32_t) {
       return decimal(-100000 - static_cast<long long>(scramble(j, i, 2) % 5000));
     }},
    // Squares below the smallest normal float.
    {"tiny", [](std::int32_t j, std::int32_t i,
                std::int32_t) { return std::ldexp(static_cast<float>(1 + (j + i) % 5), -70); }},
    // Sums of squares past the largest float.
    {"huge", [](std::int32_t j, std::int32_t i,
                std::int32_t) { return std::ldexp(static_cast<float>(1 + (j * 3 + i) % 7), 60); }},
    {"two-groups",
     [](std::int32_t j, std::int32_t i, std::int32_t species) {
       return (2 * j <= species ? 1.0f : 2.0f) + std::ldexp(static_cast<float>(i % 8), -10);
     }},
};

constexpr std::int32_t kSpeciesCounts[] = {1, 2, 3, 4, 5, 7, 10, 16, 25, 50, 100};
constexpr std::int32_t kSpecimenCounts[] = {1, 2, 3, 4, 6, 10, 25, 60};
constexpr const char* kQ[] = {"0",   "0.5",  "1", "2",   "2.77", "3.31",
                              "3.5", "4.37", "5", "6.5", "10",   "100"};

int continuous(bool list, std::int32_t only_species) {
  ContinuousWeigher weigher;
  std::vector<float> measurements;
  for (std::int32_t species : kSpeciesCounts) {
    if (only_species != 0 && species != only_species) continue;
    Digest digest;
    std::uint64_t designs = 0;
    for (std::int32_t specimens : kSpecimenCounts) {
      for (const Pattern& pattern : kPatterns) {
        measurements.clear();
        for (std::int32_t j = 1; j <= species; ++j) {
          for (std::int32_t i = 1; i <= specimens; ++i)
            measurements.push_back(pattern.value(j, i, species));
        }
        for (const char* q : kQ) {
          const Design design{species, specimens, std::strtof(q, nullptr), measurements};
          const ContinuousBits r = weigher.weigh(design);
          ++designs;
          if (list) {
            std::printf(
                "species=%d specimens=%d %s q=%s varres=%08x dms=%08x d=%08x wd=%08x wa=%08x\n",
                species, specimens, pattern.name, q, bits(r.varres), bits(r.dms), bits(r.d),
                bits(r.wd), bits(r.wa));
          }
          for (float x : measurements) digest.add(x);  // the inputs too: they must agree first
          digest.add(r.varres);
          digest.add(r.dms);
          digest.add(r.d);
          digest.add(r.wd);
          digest.add(r.wa);
        }
      }
    }
    std::printf("continuous species=%d designs=%llu digest=%016llx\n", species,
                static_cast<unsigned long long>(designs),
                static_cast<unsigned long long>(digest.hash()));
  }
  return 0;
}

int usage() {
  std::fputs(
      "usage: taxweight_sweep digest discrete FROM TO | list discrete N |"
      " digest continuous | list continuous SPECIES\n",
      stderr);
  return 2;
}

bool species_count(const char* text, std::int32_t& n) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 1 || value > kMaxSpecies) return false;
  n = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace
}  // namespace taxweight::sweep

int main(int argc, char** argv) {
  using namespace taxweight::sweep;
  if (argc < 3) return usage();
  const std::string_view how = argv[1], what = argv[2];
  if (how != "digest" && how != "list") return usage();
  const bool list = how == "list";
  std::int32_t from = 0, to = 0;
  if (what == "discrete") {
    if (list && argc == 4 && species_count(argv[3], from)) return discrete(true, from, from);
    if (!list && argc == 5 && species_count(argv[3], from) && species_count(argv[4], to)) {
      return discrete(false, from, to);
    }
  } else if (what == "continuous") {
    if (!list && argc == 3) return continuous(false, 0);
    if (list && argc == 4 && species_count(argv[3], from)) return continuous(true, from);
  }
  return usage();
}
