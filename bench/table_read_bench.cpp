// The table reader against its floor: one pass on one thread that only
// splits the same CSV into lines and cells on the delimiter (memchr),
// converts every number with std::from_chars and adds it to a sum per
// column.
//
//   taxweight_table_bench write FILE [SPECIES SPECIMENS CHARACTERS [FEWEST]]
//       a specimen table, the same bytes for the same arguments
//       (default 100 species x 1000 specimens x 20 characters, about 15 MB);
//       with FEWEST, each species has FEWEST to SPECIMENS specimens, drawn
//       (unequal counts)
//   taxweight_table_bench names FILE crafted|ordinary [COUNT]
//       COUNT species (default 100,000) of two specimens and one character,
//       named by 16 bytes that all collide under libstdc++'s std::hash, or
//       by ordinary 16-byte names
//   taxweight_table_bench read FILE [JOBS]  read_table once: time, peak memory
//   taxweight_table_bench bare FILE         the floor once: time, peak memory
//   taxweight_table_bench compare FILE [PAIRS [JOBS]]
//       both in turn, PAIRS times (default 21): the median of each and of
//       the ratios pair by pair, which holds when the machine's speed drifts
//   taxweight_table_bench compare-names CRAFTED ORDINARY [PAIRS]
//       read_table on both name tables in turn, as compare does
//   taxweight_table_bench [Google Benchmark flags]
//       both on a generated default table, alternately
#include <benchmark/benchmark.h>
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
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/table/table_reader.h"
#include "study/byte_source.h"
#include "tests/readers/table_inputs.h"
#include "tests/support/seeded_random.h"

namespace {

using taxweight::datafile::DataInput;

struct Shape {
  int species = 100;
  int specimens = 1000;
  int characters = 20;
  int fewest = 0;  // 0: every species has `specimens`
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
    const int specimens =
        shape.fewest > 0 ? shape.fewest + static_cast<int>(random.below(static_cast<std::uint32_t>(
                                              shape.specimens - shape.fewest + 1)))
                         : shape.specimens;
    for (int n = 0; n < specimens; ++n) {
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

// A table of `count` species of two specimens each, one character.
void write_names(const std::string& path, bool crafted, std::size_t count) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    std::exit(2);
  }
  std::vector<std::string> names;
  if (crafted) {
    names = taxweight::test_support::colliding_names(count);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      char name[32];  // 16 bytes below 10^8 names; room for any size_t
      std::snprintf(name, sizeof name, "Andrena %08zu", i);
      names.emplace_back(name);
    }
  }
  std::fputs("species,setae\n", out);
  for (const std::string& name : names) {
    std::fprintf(out, "%s,12\n%s,14\n", name.c_str(), name.c_str());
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

int jobs = 1;  // of read_study

std::size_t read_study(const std::string& path) {
  OpenFile file(path);
  DataInput input(file.source, path);
  taxweight::datafile::TableOptions options;
  options.jobs = jobs;
  const taxweight::datafile::Study study = taxweight::datafile::read_table(input, options);
  std::size_t values = 0;
  for (const auto& character : study.characters) values += character.continuous.values.size();
  return values;
}

// The floor: lines and cells split with memchr in blocks of 1 MiB, the
// line that runs past a block carried to the next, and from_chars on every
// cell after the first of its row, added to its column's sum; nothing kept
// but the sums.
struct Floor {
  std::vector<double> sums;
  std::size_t values = 0;

  void line(const char* p, const char* end) {
    std::size_t column = 0;
    for (;;) {
      const void* d = std::memchr(p, ',', static_cast<std::size_t>(end - p));
      const char* const stop = d != nullptr ? static_cast<const char*>(d) : end;
      if (column > 0) {
        float value = 0.0f;
        if (std::from_chars(p, stop, value).ec == std::errc()) {
          if (sums.size() < column) sums.resize(column);
          sums[column - 1] += static_cast<double>(value);
          ++values;
        }
      }
      ++column;
      if (d == nullptr) return;
      p = stop + 1;
    }
  }
};

std::size_t bare_pass(const std::string& path) {
  OpenFile file(path);
  DataInput input(file.source, path);
  Floor floor;
  std::vector<char> block(std::size_t{1} << 20);
  std::size_t filled = 0;
  for (std::size_t got; (got = input.read(block.data() + filled, block.size() - filled)) != 0;) {
    filled += got;
    const char* p = block.data();
    const char* const end = p + filled;
    while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      floor.line(p, static_cast<const char*>(lf));
      p = static_cast<const char*>(lf) + 1;
    }
    filled = static_cast<std::size_t>(end - p);
    std::memmove(block.data(), p, filled);
  }
  if (filled > 0) floor.line(block.data(), block.data() + filled);
  for (const double sum : floor.sums) benchmark::DoNotOptimize(sum);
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

// `a` and `b` in turn, `pairs` times, either first as often: the medians
// of each and of the ratios a / b pair by pair.
struct Medians {
  double a, b, ratio;
};
Medians alternate(const std::function<double()>& a, const std::function<double()>& b, int pairs) {
  std::vector<double> as, bs, ratios;
  for (int i = 0; i < pairs; ++i) {
    const bool a_first = i % 2 == 0;
    const double x = a_first ? a() : 0.0;
    const double y = b();
    const double r = a_first ? x : a();
    as.push_back(r);
    bs.push_back(y);
    ratios.push_back(r / y);
  }
  return {median(as), median(bs), median(ratios)};
}

int compare(const std::string& path, int pairs) {
  const Medians m = alternate([&] { return milliseconds(read_study, path); },
                              [&] { return milliseconds(bare_pass, path); }, pairs);
  std::printf("read_table (%d job%s) %.1f ms, floor %.1f ms, ratio %.3f (medians of %d pairs)\n",
              jobs, jobs == 1 ? "" : "s", m.a, m.b, m.ratio, pairs);
  return 0;
}

int compare_names(const std::string& crafted, const std::string& ordinary, int pairs) {
  const Medians m = alternate([&] { return milliseconds(read_study, crafted); },
                              [&] { return milliseconds(read_study, ordinary); }, pairs);
  std::printf("crafted names %.1f ms, ordinary names %.1f ms, ratio %.3f (medians of %d pairs)\n",
              m.a, m.b, m.ratio, pairs);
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
    if (argc >= 6) shape = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    if (argc >= 7) shape.fewest = std::atoi(argv[6]);
    write_table(argv[2], shape);
    return 0;
  }
  if (mode == "names" && argc >= 4) {
    const std::size_t count = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 100'000;
    write_names(argv[2], std::string_view(argv[3]) == "crafted", count);
    return 0;
  }
  try {
    if (mode == "read") {
      if (argc > 3) jobs = std::atoi(argv[3]);
      return timed(read_study, argv[2]);
    }
    if (mode == "bare") return timed(bare_pass, argv[2]);
    if (mode == "compare") {
      if (argc > 4) jobs = std::atoi(argv[4]);
      return compare(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 21);
    }
    if (mode == "compare-names" && argc >= 4) {
      return compare_names(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 11);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!generated_table.empty()) std::filesystem::remove(generated_table);
  return 0;
}
