// Tables in memory as the data inputs the reader takes (bytes that can be
// read again, as a file, or not, as a pipe), and a field-by-field
// comparison of studies, for the table reader's tests and fuzzer.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "study/byte_source.h"
#include "study/study.h"

namespace taxweight::test_support {

// A table in memory as a data input: one that can be read again, as a file
// can, or one that cannot, as a pipe.
struct TableBytes {
  TableBytes(std::string_view bytes, bool rewindable) : source(bytes, rewindable) {}
  datafile::MemorySource source;
  datafile::DataInput input{source, "table.csv"};
};

// The bytes of the file at `path`.
inline std::string file_bytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) std::abort();
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) != 0;)
    bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

inline bool same_character(const datafile::Character& a, const datafile::Character& b) {
  return a.name == b.name && a.kind == b.kind && a.discrete.states == b.discrete.states &&
         a.discrete.state_of == b.discrete.state_of && a.continuous.start == b.continuous.start &&
         a.continuous.values.size() == b.continuous.values.size() &&
         std::equal(a.continuous.values.begin(), a.continuous.values.end(),
                    b.continuous.values.begin(),
                    [](float x, float y) {
                      return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
                    }) &&
         a.notes == b.notes && a.unreadable == b.unreadable;
}

inline bool same_warnings(const datafile::Study& a, const datafile::Study& b) {
  if (a.warnings.size() != b.warnings.size()) return false;
  for (std::size_t i = 0; i < a.warnings.size(); ++i) {
    if (a.warnings[i].line != b.warnings[i].line || a.warnings[i].text != b.warnings[i].text)
      return false;
  }
  return true;
}

inline bool same_study(const datafile::Study& a, const datafile::Study& b) {
  if (a.species != b.species || a.notes != b.notes || a.characters.size() != b.characters.size())
    return false;
  for (std::size_t i = 0; i < a.characters.size(); ++i) {
    if (!same_character(a.characters[i], b.characters[i])) return false;
  }
  return true;
}

// Names of 16 bytes that all have one hash under libstdc++'s std::hash on a
// 64-bit target: MurmurHash64A with the seed 0xc70f6907 (std::_Hash_bytes).
// Its mixing of an 8-byte block b into the state h, h' = (h ^ D(b)) x M with
// D(b) = f(b x M) x M and f(v) = v ^ (v >> 47), can be undone: M is odd, so
// it has an inverse modulo 2^64, and f is its own inverse. So for any first
// block, the second block D^-1(h) brings the state to 0, and the final
// mixing of 0 is the same for every name. The first block is 8 letters and
// digits, distinct for each name; names whose second block holds a byte that
// a CSV cell cannot hold unquoted (, ; tab " CR LF NUL), a blank, or a byte
// beyond ASCII (no UTF-8 by chance, which the reader refuses) are passed
// over. Blocks are loaded in the machine's byte order, as the hash does.
inline std::vector<std::string> colliding_names(std::size_t count) {
  constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
  constexpr std::uint64_t kSeed = 0xc70f6907;
  std::uint64_t inverse = kMul;  // Newton's iteration: each step doubles the bits right
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMul * inverse;
  const auto mix = [](std::uint64_t v) { return v ^ (v >> 47); };
  const auto is_plain = [](unsigned char c) {
    return c != 0 && c < 0x80 && c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '"' &&
           c != ',' && c != ';';
  };
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> names;
  for (std::uint64_t n = 0; names.size() < count; ++n) {
    char name[16];
    for (std::uint64_t i = 0, v = n; i < 8; ++i, v /= 36) name[7 - i] = kDigits[v % 36];
    std::uint64_t first = 0;
    std::memcpy(&first, name, 8);
    const std::uint64_t state = (kSeed ^ (16 * kMul) ^ mix(first * kMul) * kMul) * kMul;
    const std::uint64_t second = mix(state * inverse) * inverse;  // D(second) == state
    std::memcpy(name + 8, &second, 8);
    if (std::all_of(name + 8, name + 16,
                    [&](char c) { return is_plain(static_cast<unsigned char>(c)); }))
      names.emplace_back(name, 16);
  }
  return names;
}

}  // namespace taxweight::test_support
