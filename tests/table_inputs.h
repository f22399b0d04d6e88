// Tables in memory as the data inputs the reader takes (bytes that can be
// read again, as a file, or not, as a pipe), and a field-by-field
// comparison of studies, for the table reader's tests and fuzzer.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/byte_source.h"
#include "datafile/study.h"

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

inline bool same_study(const datafile::Study& a, const datafile::Study& b) {
  if (a.species != b.species || a.notes != b.notes || a.characters.size() != b.characters.size())
    return false;
  for (std::size_t i = 0; i < a.characters.size(); ++i) {
    if (!same_character(a.characters[i], b.characters[i])) return false;
  }
  return true;
}

}  // namespace taxweight::test_support
