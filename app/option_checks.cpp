// One table of the options that another option makes useless.
#include "app/option_checks.h"

#include <charconv>
#include <string>
#include <string_view>

#include "app/failure.h"
#include "readers/readers.h"
#include "writers/exports.h"
#include "writers/writers.h"

namespace taxweight::app {

namespace {

using datafile::OutputFormat;

std::string with_format(const WeighCommand& command) {
  return "with --format " + std::string(datafile::table_format(command.request.format).name);
}

OutputFormat format(const WeighCommand& command) { return command.request.format; }

// An option, and what the others do to it: why it has no effect ("with
// --q"), or nothing when it has one.
struct NoEffect {
  std::string_view option;
  std::string (*because)(const WeighCommand&);
};

// The formats of whole-number weights (writers/exports.h).
bool whole_weights(const WeighCommand& command) {
  return format(command) == OutputFormat::phylip_weights ||
         format(command) == OutputFormat::raxml_weights || format(command) == OutputFormat::tnt;
}

// A number as short as it reads back: 10, 6.5.
std::string text_of(double number) {
  char digits[32];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// A scale whose highest weight has no symbol in pars's weights file.
void check_weight_scale(const WeighCommand& command) {
  const double scale = command.request.write.weight_scale;
  if (format(command) != OutputFormat::phylip_weights ||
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
  return command.has("--discrete") ? "with --discrete" : "";
}

constexpr NoEffect kNoEffect[] = {
    {"--alpha",
     [](const WeighCommand& c) -> std::string { return c.has("--q") ? "with --q" : ""; }},
    {"--alpha", all_discrete},
    {"--q", all_discrete},
    {"--pairs", all_discrete},
    {"--pairs",
     [](const WeighCommand& c) -> std::string {
       const bool tables_pairs = format(c) == OutputFormat::text || format(c) == OutputFormat::json;
       return tables_pairs ? "" : with_format(c);
     }},
    {"--weights",
     [](const WeighCommand& c) -> std::string {
       return format(c) == OutputFormat::nexus || whole_weights(c)
                  ? ""
                  : "without --format nexus, phylip-weights, raxml-weights or tnt";
     }},
    {"--weight-scale",
     [](const WeighCommand& c) -> std::string {
       return whole_weights(c) ? "" : "without --format phylip-weights, raxml-weights or tnt";
     }},
    {"--sort",
     [](const WeighCommand& c) -> std::string {
       const bool ordered = format(c) == OutputFormat::text || c.has("--plot");
       return ordered ? "" : with_format(c) + " and no --plot";
     }},
    {"--wide",
     [](const WeighCommand& c) -> std::string {
       return format(c) == OutputFormat::text ? "" : with_format(c);
     }},
    {"--decimal-comma",
     [](const WeighCommand& c) -> std::string {
       return format(c) == OutputFormat::csv ? "" : "without --format csv";
     }},
    {"--title",
     [](const WeighCommand& c) -> std::string { return c.has("--plot") ? "" : "without --plot"; }},
    {"--skip",
     [](const WeighCommand& c) -> std::string { return c.has("--only") ? "with --only" : ""; }},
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
