// The formats of the table of weights, by name.
#include <algorithm>
#include <array>

#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

constexpr std::array<TableFormat, 4> kFormats = {{
    {"text", OutputFormat::text, text_table},
    {"csv", OutputFormat::csv, csv_table},
    {"json", OutputFormat::json, json_table},
    {"nexus", OutputFormat::nexus, nexus_weights},
}};

}  // namespace

std::span<const TableFormat> table_formats() { return kFormats; }

const TableFormat& table_format(OutputFormat format) {
  return *std::find_if(kFormats.begin(), kFormats.end(),
                       [format](const TableFormat& f) { return f.format == format; });
}

}  // namespace taxweight::datafile
