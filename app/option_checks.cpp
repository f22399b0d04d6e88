// One table of the options that another option makes useless; which
// formats take which option comes from the table of formats.
// Tested in tests/app/app_test.cpp.
#include "app/option_checks.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "app/failure.h"
#include "readers/readers.h"
#include "writers/exports.h"
#include "writers/writers.h"

namespace taxweight::app {

namespace {

using datafile::TableOption;

std::string with_format(const WeighCommand& command) {
  return "with --format " + std::string(datafile::table_format(command.request.format).name);
}

bool format_takes(const WeighCommand& command, datafile::TableOption option) {
  return datafile::table_format(command.request.format).takes(option);
}

// "without --format nexus": the formats that take `option`.
std::string without_its_formats(datafile::TableOption option) {
  std::vector<std::string_view> names;
  for (const datafile::TableFormat& format : datafile::table_formats()) {
    if (format.takes(option)) names.push_back(format.name);
  }
  std::string formats = "without --format ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) formats += i + 1 == names.size() ? " or " : ", ";
    formats += names[i];
  }
  return formats;
}

// An option, and what the others do to it: why it has no effect ("with
// --q"), or nothing when it has one.
struct NoEffect {
  std::string_view option;
  std::string (*because)(const WeighCommand&);
};

// A number as short as it reads back: 10, 6.5.
std::string text_of(double number) {
  char digits[32];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// A scale whose highest weight has no symbol in pars's weights file.
void check_weight_scale(const WeighCommand& command) {
  const double scale = command.request.write.weight_scale;
  if (command.request.format != datafile::OutputFormat::phylip_weights ||
      datafile::highest_whole_weight(scale) <= datafile::kHighestPhylipWeight) {
    return;
  }
  throw UsageError("--weight-scale " + text_of(scale) + " gives weights up to " +
                   std::to_string(datafile::highest_whole_weight(scale)) +
                   ", and a PHYLIP weights file holds at most " +
                   std::to_string(datafile::kHighestPhylipWeight));
}

// A table of only discrete characters has no q, no LSD and no pairs.
std::string all_discrete(const WeighCommand& command) {
  const datafile::TableOptions& table = command.request.table;
  const bool all =
      table.forced_kind == datafile::CharacterKind::discrete && table.continuous_columns.empty();
  return all ? "with --discrete" : "";
}

constexpr NoEffect kNoEffect[] = {
    {"--alpha",
     [](const WeighCommand& c) -> std::string { return c.has("--q") ? "with --q" : ""; }},
    {"--alpha", all_discrete},
    {"--q", all_discrete},
    {"--pairs", all_discrete},
    {"--pairs-csv", all_discrete},
    {"--species-csv", all_discrete},
    {"--pairs",
     [](const WeighCommand& c) -> std::string {
       // The CSV table has one row a character: its pairs go to long tables of their own.
       const bool csv = c.request.format == datafile::OutputFormat::csv;
       return csv && !c.has("--pairs-csv") && !c.has("--species-csv")
                  ? "with --format csv without --pairs-csv FILE or --species-csv FILE"
                  : "";
     }},
    {"--pairs",
     [](const WeighCommand& c) -> std::string {
       return format_takes(c, TableOption::pairs) ? "" : with_format(c);
     }},
    {"--weights",
     [](const WeighCommand& c) -> std::string {
       return format_takes(c, TableOption::weights) ? ""
                                                    : without_its_formats(TableOption::weights);
     }},
    {"--weight-scale",
     [](const WeighCommand& c) -> std::string {
       return format_takes(c, TableOption::weight_scale)
                  ? ""
                  : without_its_formats(TableOption::weight_scale);
     }},
    {"--sort",
     [](const WeighCommand& c) -> std::string {
       // The picture takes the order too.
       const bool ordered = format_takes(c, TableOption::sort) || c.has("--plot");
       return ordered ? "" : with_format(c) + " and no --plot";
     }},
    {"--wide",
     [](const WeighCommand& c) -> std::string {
       return format_takes(c, TableOption::wide) ? "" : with_format(c);
     }},
    {"--decimal-comma",
     [](const WeighCommand& c) -> std::string {
       return format_takes(c, TableOption::decimal_comma) || c.has("--pairs-csv") ||
                      c.has("--species-csv")
                  ? ""
                  : without_its_formats(TableOption::decimal_comma);
     }},
    {"--title",
     [](const WeighCommand& c) -> std::string { return c.has("--plot") ? "" : "without --plot"; }},
    {"--skip",
     [](const WeighCommand& c) -> std::string { return c.has("--only") ? "with --only" : ""; }},
    // The range of D and the share are shown by the text, CSV and JSON
    // tables and the picture; resampled by the method, in single precision.
    {"--bootstrap",
     [](const WeighCommand& c) -> std::string {
       const datafile::OutputFormat format = c.request.format;
       const bool shown = format == datafile::OutputFormat::text ||
                          format == datafile::OutputFormat::csv ||
                          format == datafile::OutputFormat::json || c.has("--plot");
       return shown ? "" : with_format(c) + " and no --plot";
     }},
    {"--bootstrap",
     [](const WeighCommand& c) -> std::string {
       return c.request.weighing.precision == datafile::Precision::double_precision
                  ? "with --precision double: the resamples are weighed by the method, in single "
                    "precision"
                  : "";
     }},
    {"--seed",
     [](const WeighCommand& c) -> std::string {
       return c.has("--bootstrap") ? "" : "without --bootstrap";
     }},
};

// An output option given an empty name.
void check_named(const WeighCommand& command, const std::string& option, std::string_view shown,
                 const std::string& path) {
  if (command.has(option) && path.empty()) {
    throw UsageError(std::string(shown) + " needs a file name, or - for standard output");
  }
}

}  // namespace

void check_weigh_options(const WeighCommand& command) {
  for (const NoEffect& rule : kNoEffect) {
    if (!command.has(std::string(rule.option))) continue;
    const std::string because = rule.because(command);
    if (!because.empty()) throw UsageError(std::string(rule.option) + " has no effect " + because);
  }
  check_weight_scale(command);
  check_named(command, "--output", "-o", command.output_path);
  check_named(command, "--plot", "--plot", command.plot_path);
  check_named(command, "--answers", "--answers", command.answers_path);
  check_named(command, "--pairs-csv", "--pairs-csv", command.pairs_csv_path);
  check_named(command, "--species-csv", "--species-csv", command.species_csv_path);
}

void check_options_for_reader(const WeighCommand& command, const datafile::Reader& reader) {
  for (const std::string_view option : datafile::reader_options()) {
    if (command.has(std::string(option)) && !reader.takes(option)) {
      throw UsageError(std::string(option) + " has no effect on the " + std::string(reader.name) +
                       " in " + command.request.source);
    }
  }
}

}  // namespace taxweight::app
