// The weigh command: read, weigh, write.
#include "datafile/weigh_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "datafile/byte_source.h"
#include "datafile/data_file_error.h"
#include "datafile/file_head.h"
#include "datafile/nexus_reader.h"
#include "datafile/plot.h"
#include "datafile/table_reader.h"

namespace taxweight::datafile {

namespace {

// The number nearest to the whole of `text`; false when it is not a number.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  // from_chars ignores the locale and takes no leading blank or plus sign. The end is compared as
  // well, so "0.05x" is refused although 0.05 was read; value may thus have changed even when the
  // result is false.
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

void write(console::ByteSink& sink, std::string_view text) { sink.write(text.data(), text.size()); }

// NEXUS when the file begins with #NEXUS (after a byte-order mark and blanks).
bool is_nexus(DataInput& input) { return sniff_head(input.peek(4096)).nexus; }

std::string read_all(DataInput& input) {
  std::string content;
  char block[65536];
  // Appends by the count read, so zero bytes in the data are kept; a read of 0 bytes ends the
  // loop.
  for (std::size_t got; (got = input.read(block, sizeof block)) > 0;) content.append(block, got);
  return content;
}

Study read_study(DataInput& input, const WeighRequest& request) {
  // The test only peeks, so the chosen reader still starts at the first byte. NEXUS text is
  // gathered whole in memory, while a table is read from the input directly; the requested kind
  // applies to tables alone.
  if (is_nexus(input)) return read_nexus(read_all(input));
  return read_table(input, TableOptions{request.kind});
}

std::string table(const WeighRequest& request, const WeighedStudy& weighed,
                  const std::string& source) {
  switch (request.format) {
    case OutputFormat::text: return text_table(weighed, request.order, request.pairs);
    case OutputFormat::csv: return csv_table(weighed);
    case OutputFormat::json: return json_table(weighed, request.pairs);
    case OutputFormat::nexus: return nexus_weights(weighed, request.weights, source);
  }
  // Reached only by a value outside the enumeration, as each format returns above.
  return {};
}

// A file the command writes beside its table that cannot be written.
struct OutputFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void write_file(const std::string& path, const std::string& content, const std::string& what) {
  // Cleared so that an older error is not reported as the cause. Streams need not set errno, hence
  // the message without a cause below.
  errno = 0;
  // Truncates at once: an existing file loses its content even if the write then fails.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  // Closed before the test, because buffered bytes may reach the disk only now, and a full disk
  // would otherwise go unnoticed.
  file.close();
  if (!file) {
    throw OutputFailure(path + ": cannot write " + what +
                        (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
  }
}

// The answer file for the dialogue; a warning line names what it leaves out.
// Returns the warning line that names what the answers leave out, if any.
std::string write_answers(const WeighRequest& request, const Study& study,
                          const WeighedStudy& weighed) {
  const DialogueAnswers answers = dialogue_answers(study, weighed, request.kind);
  // With no text, nothing is opened, and a file already at that path stays as it was.
  if (!answers.text.empty()) write_file(request.answers_path, answers.text, "the answers");
  // Silent only when the file was written and holds everything; an empty text leads to the warning
  // even if no name was left out.
  if (answers.left_out.empty() && !answers.text.empty()) return {};
  std::string warning = "taxweight: warning: " + request.answers_path;
  warning +=
      answers.text.empty() ? " not written, no character fits a dialogue run: " : " leaves out: ";
  for (std::size_t i = 0; i < answers.left_out.size(); ++i) {
    warning += (i == 0 ? "" : ", ") + answers.left_out[i];
  }
  return warning + "\n";
}

// An option that takes one of a few words, in any case.
template <typename Choice>
void choice_option(CLI::App& command, const std::string& name, const std::string& type,
                   const std::string& help,
                   const std::vector<std::pair<std::string, Choice>>& choices, Choice& target) {
  std::vector<std::string> words;
  for (const auto& choice : choices) words.push_back(choice.first);
  command
      .add_option_function<std::string>(
          name,
          [choices, &target](const std::string& word) {
            // The choices are captured by copy, since this runs during parsing, after
            // choice_option has returned. The target is captured by reference and must still exist
            // then.
            for (const auto& choice : choices) {
              // Only the given word is lowered, so the words in choices must be in lower case.
              if (CLI::detail::to_lower(word) == choice.first) target = choice.second;
            }
          },
          help)
      ->check(CLI::IsMember(words, CLI::ignore_case).description(""))
      ->type_name(type);
}

// The data file, or standard input for "-".
struct OpenedFile {
  explicit OpenedFile(const std::string& path) {
    // Leaves fd at 0, standard input, and owned false, so the destructor does not close it.
    if (path == "-") return;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw DataFileError(0, std::string("cannot open: ") + std::strerror(errno));
    owned = true;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      throw DataFileError(0, "cannot read: it is a folder");
    }
  }
  ~OpenedFile() {
    if (owned) ::close(fd);
  }
  // A copy would close the same descriptor a second time.
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  int fd = 0;
  bool owned = false;
};

}  // namespace

// The options write straight into request, which must therefore outlive the parsing of the command
// line. An option that is not given leaves the default of its field in place.
void add_weigh_options(CLI::App& command, WeighRequest& request) {
  command
      .add_option("FILE", request.file,
                  "NEXUS matrix or specimen table (CSV or TSV); - for standard input")
      ->required()
      ->type_name("");
  choice_option(command, "--format", "FORMAT", "text (default), csv, json, or nexus (a WTSET)",
                {{"text", OutputFormat::text},
                 {"csv", OutputFormat::csv},
                 {"json", OutputFormat::json},
                 {"nexus", OutputFormat::nexus}},
                request.format);
  choice_option(command, "--sort", "ORDER",
                "rows of the text table: file (default) or weight, highest WD first",
                {{"file", RowOrder::file}, {"weight", RowOrder::weight}}, request.order);
  // The flags set an optional: with neither given, kind stays empty and no kind is forced on the
  // columns.
  auto* continuous = command.add_flag_callback(
      "--continuous", [&request] { request.kind = CharacterKind::continuous; },
      "weigh every column of a table as continuous");
  auto* discrete = command.add_flag_callback(
      "--discrete", [&request] { request.kind = CharacterKind::discrete; },
      "weigh every column of a table as discrete");
  // Both flags write the same field, so together the later callback would silently win; this makes
  // the pair an error.
  continuous->excludes(discrete);
  command
      .add_option("--alpha", request.weighing.alpha,
                  "significance level of the table value q (default 0.05)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            double alpha = 0;
            // The range is tested as a negation because from_chars accepts "nan", which fails
            // every comparison and would pass a test for alpha <= 0 or alpha >= 1.
            if (!parse_number(text, alpha) || !(alpha > 0 && alpha < 1)) {
              return "ALPHA must be a number between 0 and 1, not " + text;
            }
            return {};
          },
          ""))
      ->type_name("ALPHA");
  command
      .add_option_function<std::string>(
          "--q",
          [&request](const std::string& text) {
            float q = 0;
            // The result can be ignored: the check below runs before this callback and has already
            // refused text that is not a number.
            parse_number(text, q);
            request.weighing.fixed_q = q;
          },
          "one table value q of the Tukey test for every continuous character")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            float q = 0;
            return parse_number(text, q) ? std::string() : "Q must be a number, not " + text;
          },
          ""))
      ->type_name("Q");
  choice_option(command, "--weights", "WEIGHTS",
                "the weights of --format nexus: wd (default) or wa",
                {{"wd", WeightChoice::wd}, {"wa", WeightChoice::wa}}, request.weights);
  // An empty path means that no picture was asked for; run_weigh tests just that, and likewise for
  // the answers.
  command
      .add_option("--plot", request.plot_path,
                  "also draw the weights, and what each continuous character separates, as SVG")
      ->type_name("OUT.svg");
  command.add_flag(
      "--pairs", request.pairs,
      "add each continuous character's species means, letter groups and the pairs that "
      "differ to the text and JSON tables");
  command
      .add_option("--answers", request.answers_path,
                  "also write the dialogue's answers for the same data to this file")
      ->type_name("FILE");
}

// The study is read, weighed and laid out in memory, and the extra files are written, before
// anything goes to out. A data file that cannot be used, or an extra file that cannot be written,
// thus leaves out untouched and gives one line on err.
int run_weigh(const WeighRequest& request, console::ByteSink& out, console::ByteSink& err) {
  // Declared outside the try block because the handler for data errors needs it too.
  std::string source = request.file == "-" ? "standard input" : request.file;
  try {
    // The source uses this descriptor and the input uses the source; destruction in reverse order
    // closes the file last.
    OpenedFile file(request.file);
    DescriptorSource bytes(file.fd);
    DataInput input(bytes, source);
    const Study study = read_study(input, request);
    const WeighedStudy weighed = weigh_study(study, request.weighing);
    const std::string output = table(request, weighed, source);
    // The files first: one that cannot be written is the one line of a failure.
    const std::string warning =
        request.answers_path.empty() ? std::string() : write_answers(request, study, weighed);
    if (!request.plot_path.empty()) {
      write_file(request.plot_path, weights_svg(weighed, request.order, source), "the picture");
    }
    // Empty when there is nothing to warn about, so no text is passed on. A warning does not alter
    // the exit status.
    write(err, warning);
    write(out, output);
    // With status 1 the table is still complete: the characters that were not weighed have rows
    // with their reasons.
    return weighed.all_weighed() ? 0 : 1;
  } catch (const DataFileError& error) {
    const std::string where =
        error.line() > 0 ? source + ":" + std::to_string(error.line()) : source;
    write(err, "taxweight: " + where + ": " + error.what() + "\n");
    return 2;
  } catch (const OutputFailure& error) {
    // The message already begins with the path of the file that failed, so the data file is not
    // named here.
    write(err, std::string("taxweight: ") + error.what() + "\n");
    return 2;
  }
}

}  // namespace taxweight::datafile
