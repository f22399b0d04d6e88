// taxweight-q K DF [ALPHA]: the upper ALPHA point of the studentized range
// for K means and DF residual degrees of freedom, the "q" that taxweight asks
// for in its continuous mode.  Printed to three decimals, which is one more
// than the classic tables give and can be typed into taxweight as it stands.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "studentized/studentized_range.h"

namespace {

constexpr int kMisuse = 2;
constexpr int kNoResult = 1;
constexpr int kDecimals = 3;
constexpr double kDefaultAlpha = 0.05;

constexpr std::string_view kUsage = "usage: taxweight-q K DF [ALPHA]";

// A wrong command line: the reason and the usage, on one line.
int misuse(const std::string& reason) {
  std::fprintf(stderr, "taxweight-q: %s; %.*s\n", reason.c_str(), static_cast<int>(kUsage.size()),
               kUsage.data());
  return kMisuse;
}

int help() {
  std::printf(
      "%.*s\n"
      "Print the upper ALPHA point q of the studentized range (Tukey's table value)\n"
      "for K treatment means and DF residual degrees of freedom, to %d decimals.\n"
      "  K      number of means, a whole number from 2 to %d\n"
      "  DF     residual degrees of freedom, a number of at least 1, or inf\n"
      "  ALPHA  upper tail probability, between 0 and 1 (default %.2f)\n"
      "taxweight-q --version prints the version.\n",
      static_cast<int>(kUsage.size()), kUsage.data(), kDecimals, taxweight::studentized::kMaxMeans,
      kDefaultAlpha);
  return 0;
}

// As GNU programs print it: the program and the project's version, the
// copyright and the licence (TAXWEIGHT_VERSION, TAXWEIGHT_COPYRIGHT and
// TAXWEIGHT_LICENSE, from CMake and LICENSE).
int version() {
  std::printf(
      "taxweight-q %s\n%s\nLicense: %s.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n",
      TAXWEIGHT_VERSION, TAXWEIGHT_COPYRIGHT, TAXWEIGHT_LICENSE);
  return 0;
}

// The whole of text as a number, or false.
template <typename Number>
bool parse(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The arguments as CLI11 reads them: --help and --version, each alone, and
// K DF [ALPHA] in their order. Everything that is not --help or --version,
// a negative number or an unknown option included, is left for the checks
// of K, DF and ALPHA.
struct Arguments {
  bool help = false;
  bool version = false;
  std::vector<std::string> values;
};

// Throws CLI::ParseError for a command line that CLI11 cannot read.
Arguments parse_arguments(int argc, char** argv) {
  CLI::App app("upper points of the studentized range", "taxweight-q");
  app.set_help_flag();  // --help is this program's own, and only alone
  Arguments arguments;
  app.add_flag("--help", arguments.help)->disable_flag_override();
  app.add_flag("--version", arguments.version)->disable_flag_override();
  app.allow_extras();
  app.parse(argc, argv);
  arguments.values = app.remaining();
  return arguments;
}

// The point for K DF [ALPHA] on standard output, or why not on standard error.
int print_point(const std::vector<std::string>& values) {
  if (values.size() < 2 || values.size() > 3) {
    return misuse("expected 2 or 3 arguments, got " + std::to_string(values.size()));
  }
  int k = 0;
  if (!parse(values[0], k) || k < 2 || k > taxweight::studentized::kMaxMeans) {
    return misuse("K must be a whole number from 2 to " +
                  std::to_string(taxweight::studentized::kMaxMeans) + ", not " +
                  in_quotes(values[0]));
  }
  double df = 0;
  if (!parse(values[1], df) || !(df >= 1)) {
    return misuse("DF must be a number of at least 1 or inf, not " + in_quotes(values[1]));
  }
  double alpha = kDefaultAlpha;
  if (values.size() == 3 && (!parse(values[2], alpha) || !(alpha > 0 && alpha < 1))) {
    return misuse("ALPHA must be a number between 0 and 1, not " + in_quotes(values[2]));
  }

  const double q = taxweight::studentized::studentized_range_quantile(alpha, k, df);
  if (!std::isfinite(q)) {
    std::fprintf(stderr, "taxweight-q: %s\n",
                 std::isnan(q) ? "the upper point could not be computed"
                               : "the upper point is too large for a double");
    return kNoResult;
  }
  char text[400];
  const auto [stop, error] =
      std::to_chars(text, text + sizeof text - 1, q, std::chars_format::fixed, kDecimals);
  if (error != std::errc()) {
    std::fprintf(stderr, "taxweight-q: the upper point is too large to print\n");
    return kNoResult;
  }
  *stop = '\n';
  const auto length = static_cast<std::size_t>(stop + 1 - text);
  if (std::fwrite(text, 1, length, stdout) != length || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "taxweight-q: cannot write the result\n");
    return kNoResult;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  try {
    arguments = parse_arguments(argc, argv);
  } catch (const CLI::ParseError& error) {
    return misuse(error.what());
  }
  const std::vector<std::string>& values = arguments.values;
  if (arguments.help || arguments.version) {
    if (!values.empty() || (arguments.help && arguments.version)) {
      return misuse(std::string(arguments.help ? "--help" : "--version") +
                    " takes no other arguments");
    }
    return arguments.help ? help() : version();
  }
  return print_point(values);
}
