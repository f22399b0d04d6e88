// The table of readers.
#include "readers/readers.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "readers/nexus/nexus_reader.h"
#include "readers/table/table_reader.h"
#include "study/file_head.h"

namespace taxweight::datafile {

namespace {

// As much of the head as any reader needs to tell its files.
constexpr std::size_t kHeadBytes = 4096;

std::string read_all(DataInput& input) {
  std::string content;
  char block[65536];
  for (std::size_t got; (got = input.read(block, sizeof block)) > 0;) content.append(block, got);
  return content;
}

Study read_nexus_input(DataInput& input, const TableOptions&) {
  return read_nexus(read_all(input));
}

constexpr std::array<std::string_view, 5> kTableOptions = {"--continuous", "--discrete",
                                                           "--species", "--skip", "--only"};

const std::array<Reader, 2> kReaders = {{
    {"NEXUS matrix",
     [](std::string_view head) { return sniff_head(head).nexus; },
     read_nexus_input,
     {}},
    {"specimen table", [](std::string_view) { return true; }, read_table, kTableOptions},
}};

}  // namespace

bool Reader::takes(std::string_view option) const {
  return std::find(options.begin(), options.end(), option) != options.end();
}

std::span<const Reader> readers() { return kReaders; }

const Reader& choose_reader(DataInput& input) {
  const std::string_view head = input.peek(kHeadBytes);
  for (const Reader& reader : kReaders) {
    if (reader.claims(head)) return reader;
  }
  return kReaders.back();
}

std::span<const std::string_view> reader_options() {
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> options;
    for (const Reader& reader : kReaders) {
      for (const std::string_view option : reader.options) {
        if (std::find(options.begin(), options.end(), option) == options.end()) {
          options.push_back(option);
        }
      }
    }
    return options;
  }();
  return all;
}

}  // namespace taxweight::datafile
