// taxweight-q K DF [ALPHA]: the upper ALPHA point of the studentized range
// for K means and DF residual degrees of freedom, the "q" that taxweight asks
// for in its continuous mode.  Printed to three decimals, which is one more
// than the classic tables give and can be typed into taxweight as it stands.
//
// taxweight-q --p Q K DF: the other way round, P(Q > q), the adjusted
// p-value of Tukey's test for a pair of means Q standard errors apart;
// --cdf Q gives P(Q <= q).  Printed to six significant digits.
// Tested in studentized/check_taxweight_q.cmake.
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
constexpr int kProbabilityDigits = 6;
constexpr double kDefaultAlpha = 0.05;

constexpr std::string_view kUsage = "usage: taxweight-q K DF [ALPHA] | --p Q K DF | --cdf Q K DF";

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
      "  K        number of means, a whole number from 2 to %d\n"
      "  DF       residual degrees of freedom, a number of at least 1, or inf\n"
      "  ALPHA    upper tail probability, between 0 and 1 (default %.2f)\n"
      "  --p Q    print P(Q > q) for q = Q instead, Tukey's adjusted p-value\n"
      "  --cdf Q  print P(Q <= q) instead\n"
      "           (Q a number of at least 0, or inf; no ALPHA; %d significant digits)\n"
      "taxweight-q --version prints the version.\n",
      static_cast<int>(kUsage.size()), kUsage.data(), kDecimals, taxweight::studentized::kMaxMeans,
      kDefaultAlpha, kProbabilityDigits);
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

// The arguments as CLI11 reads them: --help and --version, each alone,
// --p Q or --cdf Q, and K DF [ALPHA] in their order. Everything that is not
// an option of these, a negative number or an unknown option included, is
// left for the checks of K, DF and ALPHA.
struct Arguments {
  bool help = false;
  bool version = false;
  std::vector<std::string> upper;  // the Q of --p
  std::vector<std::string> lower;  // the Q of --cdf
  std::vector<std::string> values;
};

// Throws CLI::ParseError for a command line that CLI11 cannot read.
Arguments parse_arguments(int argc, char** argv) {
  CLI::App app("upper points of the studentized range", "taxweight-q");
  app.set_help_flag();  // --help is this program's own, and only alone
  Arguments arguments;
  app.add_flag("--help", arguments.help)->disable_flag_override();
  app.add_flag("--version", arguments.version)->disable_flag_override();
  // Kept as text, read in full below as K, DF and ALPHA are; a vector, so
  // that a second --p or --cdf is seen and refused.
  app.add_option("--p", arguments.upper)->allow_extra_args(false);
  app.add_option("--cdf", arguments.lower)->allow_extra_args(false);
  app.allow_extras();
  app.parse(argc, argv);
  arguments.values = app.remaining();
  return arguments;
}

// Writes text and a newline to standard output.
int print_line(char* text, char* stop) {
  *stop = '\n';
  const auto length = static_cast<std::size_t>(stop + 1 - text);
  if (std::fwrite(text, 1, length, stdout) != length || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "taxweight-q: cannot write the result\n");
    return kNoResult;
  }
  return 0;
}

// K and DF, or a misuse already reported (a status other than 0).
int read_shape(const std::vector<std::string>& values, int& k, double& df) {
  if (!parse(values[0], k) || k < 2) {
    return misuse("K must be a whole number from 2 to " +
                  std::to_string(taxweight::studentized::kMaxMeans) + ", not " +
                  in_quotes(values[0]));
  }
  if (!parse(values[1], df) || !(df >= 1)) {
    return misuse("DF must be a number of at least 1 or inf, not " + in_quotes(values[1]));
  }
  return 0;
}

// The point for K DF [ALPHA] on standard output, or why not on standard error.
int print_point(const std::vector<std::string>& values) {
  if (values.size() < 2 || values.size() > 3) {
    return misuse("expected 2 or 3 arguments, got " + std::to_string(values.size()));
  }
  int k = 0;
  double df = 0;
  if (const int status = read_shape(values, k, df); status != 0) return status;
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
  return print_line(text, stop);
}

// P(Q > q) (upper) or P(Q <= q) for --p Q K DF or --cdf Q K DF on standard
// output, or why not on standard error.
int print_probability(const std::string& option, const std::string& q_text,
                      const std::vector<std::string>& values, bool upper) {
  double q = 0;
  if (!parse(q_text, q) || !(q >= 0)) {
    return misuse("the Q of " + option + " must be a number of at least 0 or inf, not " +
                  in_quotes(q_text));
  }
  if (values.size() != 2) {
    return misuse(option + " Q takes K and DF, got " + std::to_string(values.size()) +
                  " arguments");
  }
  int k = 0;
  double df = 0;
  if (const int status = read_shape(values, k, df); status != 0) return status;
  const double p = upper ? taxweight::studentized::studentized_range_upper(q, k, df)
                         : taxweight::studentized::studentized_range_cdf(q, k, df);
  if (std::isnan(p)) {
    std::fprintf(stderr, "taxweight-q: the probability could not be computed\n");
    return kNoResult;
  }
  char text[64];
  const auto [stop, error] = std::to_chars(text, text + sizeof text - 1, p,
                                           std::chars_format::general, kProbabilityDigits);
  if (error != std::errc()) {
    std::fprintf(stderr, "taxweight-q: cannot print the probability\n");
    return kNoResult;
  }
  return print_line(text, stop);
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
    if (!values.empty() || !arguments.upper.empty() || !arguments.lower.empty() ||
        (arguments.help && arguments.version)) {
      return misuse(std::string(arguments.help ? "--help" : "--version") +
                    " takes no other arguments");
    }
    return arguments.help ? help() : version();
  }
  const std::size_t given = arguments.upper.size() + arguments.lower.size();
  if (given > 1) return misuse("give one --p or --cdf, not " + std::to_string(given));
  if (given == 1) {
    const bool upper = !arguments.upper.empty();
    return print_probability(upper ? "--p" : "--cdf",
                             upper ? arguments.upper.front() : arguments.lower.front(), values,
                             upper);
  }
  return print_point(values);
}
