// taxweight-q K DF [ALPHA]: the upper ALPHA point of the studentized range
// for K means and DF residual degrees of freedom, the "q" that taxweight asks
// for in its continuous mode.  Printed to three decimals, which is one more
// than the classic tables give and can be typed into taxweight as it stands.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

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

// The program's name and the project's version (TAXWEIGHT_VERSION, from CMake).
int version() {
  std::printf("taxweight-q %s\n", TAXWEIGHT_VERSION);
  return 0;
}

// The whole of text as a number, or false.
template <typename Number>
bool parse(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") return help();
  if (argc == 2 && std::string_view(argv[1]) == "--version") return version();
  if (argc < 3 || argc > 4)
    return misuse("expected 2 or 3 arguments, got " + std::to_string(argc - 1));

  int k = 0;
  if (!parse(argv[1], k) || k < 2 || k > taxweight::studentized::kMaxMeans) {
    return misuse("K must be a whole number from 2 to " +
                  std::to_string(taxweight::studentized::kMaxMeans) + ", not " + quoted(argv[1]));
  }
  double df = 0;
  if (!parse(argv[2], df) || !(df >= 1)) {
    return misuse("DF must be a number of at least 1 or inf, not " + quoted(argv[2]));
  }
  double alpha = kDefaultAlpha;
  if (argc == 4 && (!parse(argv[3], alpha) || !(alpha > 0 && alpha < 1))) {
    return misuse("ALPHA must be a number between 0 and 1, not " + quoted(argv[3]));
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
