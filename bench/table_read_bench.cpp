// The table reader against its floor: one pass that only splits the same
// CSV with libcsv and converts its numbers with std::from_chars.
//
//   taxweight_table_bench write FILE [SPECIES SPECIMENS CHARACTERS]
//       a specimen table, the same bytes for the same arguments
//       (default 100 species x 1000 specimens x 20 characters, about 15 MB)
//   taxweight_table_bench read FILE    read_table once: time, peak memory
//   taxweight_table_bench bare FILE    the floor once: time, peak memory
//   taxweight_table_bench compare FILE [PAIRS]
//       both in turn, PAIRS times (default 21): the median of each and of
//       the ratios pair by pair, which holds when the machine's speed drifts
//   taxweight_table_bench [Google Benchmark flags]
//       both on a generated default table, alternately
#include <benchmark/benchmark.h>
#include <csv.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/byte_source.h"
#include "datafile/table_reader.h"
#include "tests/support/seeded_random.h"

namespace {

using taxweight::datafile::DataInput;

struct Shape {
  int species = 100;
  int specimens = 1000;
  int characters = 20;
};

// Specimens species by species; each character's measurements spread
// around a species mean, written with two decimals ("17.43").
void write_table(const std::string& path, const Shape& shape) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    std::exit(2);
  }
  taxweight::test_support::SeededRandom random(20261221);
  std::string line = "species";
  for (int c = 1; c <= shape.characters; ++c) line += ",character " + std::to_string(c);
  line += '\n';
  std::fputs(line.c_str(), out);
  for (int s = 0; s < shape.species; ++s) {
    std::vector<std::uint32_t> means;
    for (int c = 0; c < shape.characters; ++c) means.push_back(1000 + random.below(9000));
    for (int n = 0; n < shape.specimens; ++n) {
      line = "Andrena species " + std::to_string(s + 1);
      for (int c = 0; c < shape.characters; ++c) {
        const std::uint32_t hundredths = means[static_cast<std::size_t>(c)] + random.below(400);
        line += ',' + std::to_string(hundredths / 100) + '.';
        line += static_cast<char>('0' + hundredths / 10 % 10);
        line += static_cast<char>('0' + hundredths % 10);
      }
      line += '\n';
      std::fputs(line.c_str(), out);
    }
  }
  std::fclose(out);
}

// The file at `path` as the table road reads it, closed with the object.
struct OpenFile {
  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd < 0) std::abort();
  }
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
  taxweight::datafile::DescriptorSource source{fd};
};

std::size_t read_study(const std::string& path) {
  OpenFile file(path);
  DataInput input(file.source, path);
  const taxweight::datafile::Study study = taxweight::datafile::read_table(input, {});
  std::size_t values = 0;
  for (const auto& character : study.characters) values += character.continuous.values.size();
  return values;
}

// The floor: libcsv's split in 64 KiB blocks and from_chars on every cell
// after the first of its row; nothing kept but a sum.
struct Floor {
  std::size_t field = 0;
  double sum = 0.0;
  std::size_t values = 0;
};

void floor_field(void* text, std::size_t size, void* data) {
  auto* floor = static_cast<Floor*>(data);
  if (floor->field++ == 0) return;
  const char* begin = static_cast<const char*>(text);
  float value = 0.0f;
  if (std::from_chars(begin, begin + size, value).ec == std::errc()) {
    floor->sum += static_cast<double>(value);
    ++floor->values;
  }
}
void floor_row(int, void* data) { static_cast<Floor*>(data)->field = 0; }

std::size_t bare_pass(const std::string& path) {
  OpenFile file(path);
  DataInput input(file.source, path);
  csv_parser parser{};
  csv_init(&parser, CSV_STRICT);
  Floor floor;
  std::vector<char> block(std::size_t{64} << 10);
  for (std::size_t got; (got = input.read(block.data(), block.size())) != 0;) {
    csv_parse(&parser, block.data(), got, floor_field, floor_row, &floor);
  }
  csv_fini(&parser, floor_field, floor_row, &floor);
  csv_free(&parser);
  benchmark::DoNotOptimize(floor.sum);
  return floor.values;
}

// The default table, written when a benchmark first needs it.
std::string generated_table;
const std::string& default_table() {
  if (generated_table.empty()) {
    generated_table =
        (std::filesystem::temp_directory_path() / "taxweight_table_bench.csv").string();
    write_table(generated_table, Shape{});
  }
  return generated_table;
}

void BM_read_table(benchmark::State& state) {
  const std::string& path = default_table();
  for (auto _ : state) benchmark::DoNotOptimize(read_study(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
void BM_bare_pass(benchmark::State& state) {
  const std::string& path = default_table();
  for (auto _ : state) benchmark::DoNotOptimize(bare_pass(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_bare_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_table)->Unit(benchmark::kMillisecond);

double milliseconds(std::size_t (*run)(const std::string&), const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(run(path));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int compare(const std::string& path, int pairs) {
  std::vector<double> reads, bares, ratios;
  for (int i = 0; i < pairs; ++i) {
    const bool read_first = i % 2 == 0;  // either order as often
    const double a = read_first ? milliseconds(read_study, path) : 0.0;
    const double b = milliseconds(bare_pass, path);
    const double r = read_first ? a : milliseconds(read_study, path);
    reads.push_back(r);
    bares.push_back(b);
    ratios.push_back(r / b);
  }
  std::printf("read_table %.1f ms, bare pass %.1f ms, ratio %.3f (medians of %d pairs)\n",
              median(reads), median(bares), median(ratios), pairs);
  return 0;
}

int timed(std::size_t (*run)(const std::string&), const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t values = run(path);
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%zu measurements in %.1f ms, peak %ld KiB\n", values, elapsed.count(),
              usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 2 ? argv[1] : "";
  if (mode == "write") {
    Shape shape;
    if (argc == 6) shape = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    write_table(argv[2], shape);
    return 0;
  }
  try {
    if (mode == "read") return timed(read_study, argv[2]);
    if (mode == "bare") return timed(bare_pass, argv[2]);
    if (mode == "compare") return compare(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 21);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!generated_table.empty()) std::filesystem::remove(generated_table);
  return 0;
}
