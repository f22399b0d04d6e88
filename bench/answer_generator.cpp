// taxweight_answers: writes a whole survey of answers for taxweight to
// standard output, one answer a line, the same bytes for the same arguments.
//
//   taxweight_answers MODE CHARACTERS SEED
//
// MODE 1: a discrete survey of 100 species; each character has 2 to 9
//         states, every state held by at least one species (so D lies in
//         0..5 and the report follows), each species coded and confirmed.
// MODE 2: a continuous survey of 14 species with 999 specimens each; each
//         character gives q and 14 x 999 measurements with two decimals.
// Every survey ends with 0 at "another character?" and 0 at the closing
// prompt, so the run ends with "End of Program" and exit status 0.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tests/support/seeded_random.h"

namespace {

using Random = taxweight::test_support::SeededRandom;

// Answers gathered in a large buffer and written in blocks.
class Answers {
 public:
  ~Answers() { flush(); }
  void line(std::string_view text) {
    if (used_ + text.size() + 1 > buffer_.size()) flush();
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
    buffer_[used_++] = '\n';
  }
  void number(long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line({digits, static_cast<std::size_t>(end - digits)});
  }
  // value / 100 with two decimals, value >= 0.
  void hundredths(long value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + value / 10 % 10);
    *end++ = static_cast<char>('0' + value % 10);
    line({text, static_cast<std::size_t>(end - text)});
  }
  bool ok() const { return ok_; }
  void flush() {
    if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, stdout) != used_) ok_ = false;
    used_ = 0;
  }

 private:
  std::array<char, 1 << 16> buffer_{};
  std::size_t used_ = 0;
  bool ok_ = true;
};

constexpr std::array<std::string_view, 12> kGenera = {
    "Apis",    "Bombus", "Melipona",  "Trigona", "Xylocopa", "Euglossa",
    "Centris", "Osmia",  "Megachile", "Andrena", "Halictus", "Colletes"};
constexpr std::array<std::string_view, 10> kEpithets = {
    "melifera", "terrestris", "scutellaris", "spinipes",  "frontalis",
    "cordata",  "tarsata",    "rufa",        "rotundata", "flavipes"};
constexpr std::array<std::string_view, 10> kOrgans = {"wing",   "tibia",   "antenna", "mandible",
                                                      "tergum", "sternum", "clypeus", "ocellus",
                                                      "scutum", "femur"};
constexpr std::array<std::string_view, 6> kTraits = {"length", "width",   "colour",
                                                     "hairs",  "pattern", "shape"};
constexpr std::array<std::string_view, 9> kStates = {
    "black", "brown", "light-yellow", "red", "white", "orange", "grey", "striped", "spotted"};

// "Genus-epithet-N" (longer names are kept to 20 bytes by taxweight).
void species_name(Answers& out, int index) {
  char name[64];
  const auto genus = kGenera[static_cast<std::size_t>(index) % kGenera.size()];
  const auto epithet = kEpithets[static_cast<std::size_t>(index / 3) % kEpithets.size()];
  std::snprintf(name, sizeof name, "%.*s-%.*s-%d", static_cast<int>(genus.size()), genus.data(),
                static_cast<int>(epithet.size()), epithet.data(), index + 1);
  out.line(name);
}

void character_name(Answers& out, Random& random, long index) {
  char name[64];
  const auto organ = kOrgans[random.below(kOrgans.size())];
  const auto trait = kTraits[random.below(kTraits.size())];
  std::snprintf(name, sizeof name, "%.*s-%.*s-%ld", static_cast<int>(organ.size()), organ.data(),
                static_cast<int>(trait.size()), trait.data(), index + 1);
  out.line(name);
}

void discrete_survey(Answers& out, Random& random, long characters) {
  constexpr int kSpecies = 100;
  out.number(1);
  out.number(kSpecies);
  for (int j = 0; j < kSpecies; ++j) species_name(out, j);
  for (long c = 0; c < characters; ++c) {
    character_name(out, random, c);
    const int states = 2 + static_cast<int>(random.below(8));
    out.number(states);
    for (int k = 0; k < states; ++k) out.line(kStates[static_cast<std::size_t>(k)]);
    // Species k holds state k + 1 for the first states; the rest at random.
    std::array<int, kSpecies> codes{};
    for (int j = 0; j < kSpecies; ++j) {
      codes[static_cast<std::size_t>(j)] =
          j < states ? j + 1
                     : 1 + static_cast<int>(random.below(static_cast<std::uint32_t>(states)));
    }
    for (int j = kSpecies - 1; j > 0; --j) {  // shuffle who holds which state
      const auto other = random.below(static_cast<std::uint32_t>(j + 1));
      std::swap(codes[static_cast<std::size_t>(j)], codes[other]);
    }
    for (int code : codes) {
      out.number(code);
      out.number(1);
    }
    out.number(c + 1 < characters ? 1 : 0);
  }
  out.number(0);
}

void continuous_survey(Answers& out, Random& random, long characters) {
  constexpr int kSpecies = 14;
  constexpr int kSpecimens = 999;
  out.number(2);
  out.number(kSpecies);
  for (int j = 0; j < kSpecies; ++j) species_name(out, j);
  for (long c = 0; c < characters; ++c) {
    character_name(out, random, c);
    out.number(kSpecimens);
    out.line("4.99");  // q of the Tukey test for 14 treatments, large residual df
    for (int j = 0; j < kSpecies; ++j) {
      // Species means from 10.00 to 40.00, spread +-5.00 around them.
      const long mean = 1000 + static_cast<long>(random.below(3001));
      for (int i = 0; i < kSpecimens; ++i) {
        const long spread = static_cast<long>(random.below(1001)) - 500;
        out.hundredths(mean + spread);
      }
    }
    out.number(c + 1 < characters ? 1 : 0);
  }
  out.number(0);
}

long parse(const char* text, const char* what) {
  long value = 0;
  const auto end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc{} || result.ptr != end || value < 0) {
    std::fprintf(stderr, "taxweight_answers: bad %s: %s\n", what, text);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs(
        "usage: taxweight_answers MODE CHARACTERS SEED\n"
        "  MODE 1: discrete, 100 species; MODE 2: continuous, 14 species x 999 specimens\n",
        stderr);
    return 2;
  }
  const long mode = parse(argv[1], "mode");
  const long characters = parse(argv[2], "number of characters");
  const auto seed = static_cast<std::uint64_t>(parse(argv[3], "seed"));
  if ((mode != 1 && mode != 2) || characters < 1) {
    std::fputs("taxweight_answers: MODE is 1 or 2, CHARACTERS at least 1\n", stderr);
    return 2;
  }
  Random random(seed);
  bool ok = false;
  {
    Answers out;
    if (mode == 1) {
      discrete_survey(out, random, characters);
    } else {
      continuous_survey(out, random, characters);
    }
    out.flush();
    ok = out.ok();
  }
  if (std::fflush(stdout) != 0 || !ok) return 1;
  return 0;
}
