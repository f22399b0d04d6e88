// The formats of the table of weights, by name.
#include <algorithm>
#include <array>

#include "writers/exports.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

constexpr std::array<TableFormat, 9> kFormats = {{
    {"text", OutputFormat::text, text_table},
    {"csv", OutputFormat::csv, csv_table},
    {"json", OutputFormat::json, json_table},
    {"nexus", OutputFormat::nexus, nexus_weights},
    {"phylip", OutputFormat::phylip, phylip_matrix},
    {"phylip-names", OutputFormat::phylip_names, phylip_name_key},
    {"phylip-weights", OutputFormat::phylip_weights, phylip_weights},
    {"raxml-weights", OutputFormat::raxml_weights, raxml_weights},
    {"tnt", OutputFormat::tnt, tnt_script},
}};

}  // namespace

std::span<const TableFormat> table_formats() { return kFormats; }

const TableFormat& table_format(OutputFormat format) {
  return *std::find_if(kFormats.begin(), kFormats.end(),
                       [format](const TableFormat& f) { return f.format == format; });
}

}  // namespace taxweight::datafile
