// taxweight_nexus_read MODE FILE: one reading of a NEXUS file in memory, for
// its time and peak memory (/usr/bin/time -v, or taxweight_spawn), beside
// the floors of the same file:
//   tiles   read_nexus, the cells moved out of NCL's rows a tile at a time
//   rows    read_nexus with the cells read from NCL's rows kept whole
//   ncl     NCL's reader alone on the file's bytes (its own share: no survey,
//           no study)
//   floor   NCL's tokenizer over the file's bytes, keeping nothing
// Each reads the whole file into a string first, as taxweight weigh does.
// Prints the seconds of the reading and the peak resident KiB after it.
#include <ncl.h>
#include <nxspublicblocks.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "readers/nexus/ncl.h"
#include "readers/nexus/nexus_reader.h"

namespace {

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class QuietNcl final : public PublicNexusReader {
 public:
  QuietNcl()
      : PublicNexusReader(NEXUS_TAXA_BLOCK_BIT | NEXUS_CHARACTERS_BLOCK_BIT,
                          NxsReader::IGNORE_WARNINGS) {
    SetWarningOutputLevel(NxsReader::SUPPRESS_WARNINGS_LEVEL);
  }
  ~QuietNcl() override { DeleteBlocksFromFactories(); }
  QuietNcl(const QuietNcl&) = delete;
  QuietNcl& operator=(const QuietNcl&) = delete;
  void statusMessage(const std::string&) const override {}
  void SkippingBlock(NxsString) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  if (mode != "tiles" && mode != "rows" && mode != "ncl" && mode != "floor") {
    std::fputs("usage: taxweight_nexus_read tiles|rows|ncl|floor FILE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::perror(argv[2]);
    return 2;
  }
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const long file_peak = peak_kib();
  const auto start = std::chrono::steady_clock::now();
  std::size_t count = 0;
  try {
    using taxweight::datafile::CellTransfer;
    if (mode == "tiles" || mode == "rows") {
      const auto study = taxweight::datafile::read_nexus(
          content, mode == "tiles" ? CellTransfer::by_tiles : CellTransfer::by_rows);
      count = study.species.size() * study.characters.size();
    } else {
      taxweight::datafile::with_token(content, [&](NxsToken& token) {
        if (mode == "ncl") {
          QuietNcl reader;
          reader.Execute(token);
          count = reader.GetNumCharactersBlocks(nullptr);
        } else {
          for (token.GetNextToken(); !token.AtEOF(); token.GetNextToken()) ++count;
        }
      });
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "taxweight_nexus_read: %s\n", error.what());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %.3f s, peak %ld KiB (%ld KiB with the file read), %zu\n", argv[1], seconds,
              peak_kib(), file_peak, count);
  return 0;
}
