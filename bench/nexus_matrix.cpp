// taxweight_nexus_matrix FILE [TAXA CHARACTERS]: a NEXUS matrix of discrete
// characters, the same bytes for the same arguments (default 500 taxa x
// 1,000 characters): a TAXA block, then a CHARACTERS block with state labels
// and every character coded in 2 to 5 states, a few cells missing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/seeded_random.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fputs("usage: taxweight_nexus_matrix FILE [TAXA CHARACTERS]\n", stderr);
    return 2;
  }
  const long taxa = argc == 4 ? std::strtol(argv[2], nullptr, 10) : 500;
  const long characters = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 1000;
  if (taxa < 1 || characters < 1) {
    std::fputs("taxweight_nexus_matrix: TAXA and CHARACTERS must be at least 1\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  taxweight::test_support::SeededRandom random(20261222);
  std::fprintf(
      out, "#NEXUS\n[%ld taxa, %ld characters]\nBEGIN TAXA;\n  DIMENSIONS NTAX=%ld;\n  TAXLABELS\n",
      taxa, characters, taxa);
  for (long t = 1; t <= taxa; ++t) std::fprintf(out, "    'Lasioglossum species %ld'\n", t);
  std::fprintf(out,
               "  ;\nEND;\nBEGIN CHARACTERS;\n  DIMENSIONS NCHAR=%ld;\n"
               "  FORMAT DATATYPE=STANDARD SYMBOLS=\"0 1 2 3 4\" MISSING=? GAP=-;\n"
               "  CHARSTATELABELS\n",
               characters);
  std::string states(static_cast<std::size_t>(characters), '2');
  for (long c = 0; c < characters; ++c) {
    states[static_cast<std::size_t>(c)] = static_cast<char>('2' + random.below(4));
    std::fprintf(out, "    %ld 'character %ld' / first second third fourth fifth%s\n", c + 1, c + 1,
                 c + 1 < characters ? "," : "");
  }
  std::fputs("  ;\n  MATRIX\n", out);
  std::string row;
  for (long t = 1; t <= taxa; ++t) {
    row.clear();
    for (long c = 0; c < characters; ++c) {
      const auto count = static_cast<std::uint32_t>(states[static_cast<std::size_t>(c)] - '0');
      row += random.below(100) == 0 ? '?' : static_cast<char>('0' + random.below(count));
    }
    std::fprintf(out, "    'Lasioglossum species %ld' %s\n", t, row.c_str());
  }
  std::fputs("  ;\nEND;\n", out);
  return std::fclose(out) == 0 ? 0 : 1;
}
