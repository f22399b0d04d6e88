// The formats of the table of weights, by name, with the options each takes.
#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>
#include <string>

#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

constexpr unsigned takes(std::initializer_list<TableOption> options) {
  unsigned all = 0;
  for (const TableOption option : options) all |= static_cast<unsigned>(option);
  return all;
}

constexpr std::array<TableFormat, 4> kFormats = {{
    {"text", OutputFormat::text, text_table,
     takes({TableOption::pairs, TableOption::sort, TableOption::wide})},
    {"csv", OutputFormat::csv, csv_table, takes({TableOption::decimal_comma})},
    {"json", OutputFormat::json, json_table, takes({TableOption::pairs})},
    {"nexus", OutputFormat::nexus, nexus_weights, takes({TableOption::weights})},
}};

}  // namespace

std::span<const TableFormat> table_formats() { return kFormats; }

const TableFormat& table_format(OutputFormat format) {
  const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                  [format](const TableFormat& f) { return f.format == format; });
  assert(found != kFormats.end() && "every output format has a row in the table of formats");
  if (found == kFormats.end()) {
    throw std::logic_error("output format " + std::to_string(static_cast<int>(format)) +
                           " has no row in the table of formats");
  }
  return *found;
}

}  // namespace taxweight::datafile
