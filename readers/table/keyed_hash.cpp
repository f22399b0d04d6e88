// XXH3 with a seed from getrandom, or from std::random_device where the
// system call is refused.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/keyed_hash.h"

#include <sys/random.h>
#include <xxhash.h>

#include <random>

namespace taxweight::datafile::table {

namespace {

std::uint64_t draw_seed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) return seed;
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

}  // namespace

std::uint64_t run_seed() {
  static const std::uint64_t seed = draw_seed();
  return seed;
}

std::uint64_t keyed_hash(std::string_view text) {
  static const std::uint64_t seed = run_seed();
  return XXH3_64bits_withSeed(text.data(), text.size(), seed);
}

}  // namespace taxweight::datafile::table
