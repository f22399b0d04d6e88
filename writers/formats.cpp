// The formats of the table of weights, by name, with the options each takes.
// Tested in tests/weigh/weigh_test.cpp, tests/app/app_test.cpp.
#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>
#include <string>

#include "writers/exports.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

// Folds the listed options into one mask by OR, so a row of the table can hold a set of them in a
// single unsigned. This works only while each TableOption is a bit of its own; an empty list gives
// 0.
constexpr unsigned takes(std::initializer_list<TableOption> options) {
  unsigned all = 0;
  for (const TableOption option : options) all |= static_cast<unsigned>(option);
  return all;
}

// A writer of a whole text, small beside the study, to the sink.
template <std::string (*make)(const WeighedStudy&, const WriteOptions&)>
void whole(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  // The maker is a template argument, so each instance is a plain function with the signature that
  // kFormats holds beside the streaming writers.
  sink.write(make(study, options));
}

constexpr unsigned kWholeWeights = takes({TableOption::weights, TableOption::weight_scale});

// The mask 0 marks a format that takes none of the options. The size must follow the rows: one too
// small does not compile, one too large leaves empty rows at the end, which table_formats() would
// hand out too.
constexpr std::array<TableFormat, 9> kFormats = {{
    {"text", OutputFormat::text, text_table,
     takes({TableOption::pairs, TableOption::sort, TableOption::wide})},
    {"csv", OutputFormat::csv, csv_table, takes({TableOption::pairs, TableOption::decimal_comma})},
    {"json", OutputFormat::json, json_table, takes({TableOption::pairs})},
    {"nexus", OutputFormat::nexus, nexus_weights, takes({TableOption::weights})},
    {"phylip", OutputFormat::phylip, whole<phylip_matrix>, 0},
    {"phylip-names", OutputFormat::phylip_names, whole<phylip_name_key>, 0},
    {"phylip-weights", OutputFormat::phylip_weights, whole<phylip_weights>, kWholeWeights},
    {"raxml-weights", OutputFormat::raxml_weights, whole<raxml_weights>, kWholeWeights},
    {"tnt", OutputFormat::tnt, whole<tnt_script>, kWholeWeights},
}};

}  // namespace

std::span<const TableFormat> table_formats() { return kFormats; }

const TableFormat& table_format(OutputFormat format) {
  const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                  [format](const TableFormat& f) { return f.format == format; });
  // With NDEBUG the assert is gone, and the throw below keeps the end iterator from being
  // dereferenced.
  assert(found != kFormats.end() && "every output format has a row in the table of formats");
  if (found == kFormats.end()) {
    throw std::logic_error("output format " + std::to_string(static_cast<int>(format)) +
                           " has no row in the table of formats");
  }
  return *found;
}

}  // namespace taxweight::datafile
