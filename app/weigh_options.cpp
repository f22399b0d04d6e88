// The weigh command's options with CLI11: each one's text in --help, its
// check, and the field of the request it fills.
// Tested in tests/app/app_test.cpp, tests/manual_options.sh.
#include "app/weigh_options.h"

#include <sched.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "writers/writers.h"

namespace taxweight::app {

namespace {

// The most resamples --bootstrap takes: a million of a character of 5,000
// species is hours of work already.
constexpr std::int64_t kMostResamples = 1'000'000;

// The number nearest to the whole of `text`; false when it is not a number.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  // std::from_chars skips no blanks, takes no leading plus sign and ignores the locale, so " 5",
  // "+5" and "0,05" are not numbers here. On failure `value` keeps what the caller put in it.
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // Both tests are needed: "0.05x" parses without an error as 0.05 but stops at the x, short of
  // `end`. Empty text and a number out of the range of Number fail by the error code.
  return result.ec == std::errc() && result.ptr == end;
}

// A check of an option's value: `accepts` the parsed number, else
// "NAME must be RULE, not TEXT".
template <typename Number>
CLI::Validator number_check(std::string name, std::string rule, bool (*accepts)(Number)) {
  // CLI11 takes an empty string from a validator as a pass and any other string as the error
  // message. Name and rule are moved into the lambda because it runs during the parse, long after
  // this call has returned. The empty description keeps the check out of the option's help text.
  return CLI::Validator(
      [name = std::move(name), rule = std::move(rule), accepts](std::string& text) -> std::string {
        Number value{};
        // `accepts` only sees a value that was parsed whole, so the rules passed in need not deal
        // with text. They do have to deal with "inf" and "nan", which from_chars reads as
        // floating-point numbers.
        if (parse_number(text, value) && accepts(value)) return {};
        return name + " must be " + rule + ", not " + text;
      },
      "");
}

// An option that takes one of a few words, in any case.
template <typename Choice>
void choice_option(CLI::App& command, const std::string& name, const std::string& type,
                   const std::string& help,
                   const std::vector<std::pair<std::string, Choice>>& choices, Choice& target) {
  // The bare words serve the membership check and its message; the pairs themselves are copied
  // into the callback. `target` is held by reference, so it must outlive the parse, and it keeps
  // its initial value when the option is not given.
  std::vector<std::string> words;
  for (const auto& choice : choices) words.push_back(choice.first);
  command
      .add_option_function<std::string>(
          name,
          [choices, &target](const std::string& word) {
            for (const auto& choice : choices) {
              // Only the typed word is lowered, so the words in `choices` must be lower case: "WD"
              // finds "wd", but an entry spelled "WD" would pass the check and never set `target`.
              if (CLI::detail::to_lower(word) == choice.first) target = choice.second;
            }
          },
          help)
      ->check(CLI::IsMember(words, CLI::ignore_case).description(""))
      ->type_name(type);
}

// An option that names columns: COLUMN,COLUMN,... and may be repeated.
void columns_option(CLI::App& command, const std::string& name, const std::string& help,
                    std::vector<std::string>& target) {
  // The delimiter splits one argument into several names, and TakeAll joins repeated options:
  // "--skip a,b --skip c" gives a, b and c. Without allow_extra_args(false) a vector option would
  // go on taking the arguments after it, the data file among them.
  command.add_option(name, target, help)
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("COLUMN,...");
}

// --discrete and --continuous: alone, every column of a table is of the
// kind; with COLUMN,..., the columns named (beside the other option alone).
// CLI11 leaves the data file to FILE: "--discrete data.csv" weighs every
// column of data.csv as discrete.
void kind_option(CLI::App& command, const std::string& name, datafile::CharacterKind kind,
                 const std::string& help, datafile::TableOptions& table,
                 std::vector<std::string>& columns) {
  // A callback rather than a plain binding, because one option fills two places: names go to
  // `columns`, and the option without names sets `table.forced_kind`, which both kind options
  // share.
  command
      .add_option_function<std::vector<std::string>>(
          name,
          [&table, &columns, kind](const std::vector<std::string>& values) {
            // An empty list and an empty value both mean that no column was named. The two forms
            // may be mixed: "--discrete a --discrete" records column a and also makes discrete the
            // kind of all.
            bool all = values.empty();
            for (const std::string& value : values) {
              if (value.empty()) {
                all = true;
              } else {
                columns.push_back(value);
              }
            }
            // Named columns leave forced_kind alone, which is what lets "--continuous" stand
            // beside "--discrete a,b".
            if (!all) return;
            // Giving the same kind twice is harmless; only the other kind conflicts. The message
            // names both options, so it holds whichever of them came first.
            if (table.forced_kind && *table.forced_kind != kind) {
              throw CLI::ValidationError("--continuous excludes --discrete");
            }
            table.forced_kind = kind;
          },
          help)
      ->expected(0, 1)
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("[COLUMN,...]");
}

// The formats of the table, from the one list of them.
std::vector<std::pair<std::string, datafile::OutputFormat>> format_choices() {
  std::vector<std::pair<std::string, datafile::OutputFormat>> choices;
  // The words --format accepts follow table_formats(), but its help text in add_table_options is
  // written by hand: a new format needs both. The names must be lower case for choice_option to
  // match them.
  for (const datafile::TableFormat& format : datafile::table_formats()) {
    choices.emplace_back(std::string(format.name), format.format);
  }
  return choices;
}

// What is read, and how.
void add_input_options(CLI::App& weigh, WeighCommand& command) {
  datafile::TableOptions& table = command.request.table;
  // A name without dashes makes this a positional argument.
  weigh
      .add_option("FILE", command.file,
                  "NEXUS matrix or specimen table (CSV or TSV); - for standard input")
      ->required()
      ->type_name("");
  kind_option(weigh, "--continuous", datafile::CharacterKind::continuous,
              "weigh these columns of a table as continuous, or all of them when none is named",
              table, table.continuous_columns);
  kind_option(weigh, "--discrete", datafile::CharacterKind::discrete,
              "weigh these columns of a table as discrete, or all of them when none is named",
              table, table.discrete_columns);
  weigh
      .add_option("--species", table.species_column,
                  "the column of a table that names the species, by its header or its number "
                  "from 1 (default: the first)")
      ->type_name("COLUMN");
  columns_option(weigh, "--skip", "columns of a table that are not characters, left out",
                 table.skip);
  columns_option(weigh, "--only", "weigh only these columns of a table", table.only);
}

// What a table's cells and bytes are.
void add_cell_options(CLI::App& weigh, WeighCommand& command) {
  datafile::TableOptions& table = command.request.table;
  // Split and repeated as in columns_option: "--missing n/a,- data.csv" gives the tokens "n/a" and
  // "-" and leaves data.csv to FILE.
  weigh
      .add_option("--missing", table.missing,
                  "cells of a table that mean no measurement, besides empty ones, ? and NA "
                  "(as n/a,-)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("TOKEN,...");
  weigh
      .add_option("--encoding", table.encoding,
                  "the encoding of a table that is not UTF-8, as windows-1252, latin1, "
                  "macintosh or UTF-16 (iconv -l lists them)")
      ->type_name("NAME");
}

// How the characters are weighed.
void add_weighing_options(CLI::App& weigh, WeighCommand& command) {
  datafile::WeighOptions& weighing = command.request.weighing;
  // Both ends are excluded, so 0 and 1 are refused, and so is "nan", for which each comparison is
  // false.
  weigh
      .add_option("--alpha", weighing.alpha,
                  "significance level of the table value q (default 0.05)")
      ->check(number_check<double>("ALPHA", "a number between 0 and 1",
                                   [](double alpha) { return alpha > 0 && alpha < 1; }))
      ->type_name("ALPHA");
  weigh
      .add_option_function<std::string>(
          "--q",
          [&weighing](const std::string& text) {
            float q = 0;
            // The result can be ignored because CLI11 runs the check below before this callback,
            // with the same parser and the same type. The check must stay on float: 1e39 would
            // pass as a double and then fail here, leaving q at 0.
            parse_number(text, q);
            weighing.fixed_q = q;
          },
          "one table value q of the Tukey test for every continuous character")
      ->check(number_check<float>("Q", "a finite number above 0",
                                  [](float q) { return std::isfinite(q) && q > 0; }))
      ->type_name("Q");
  choice_option(weigh, "--precision", "PRECISION",
                "arithmetic of the measured characters: single (default, the method's) or double "
                "(every step in double precision)",
                {{"single", datafile::Precision::single_precision},
                 {"double", datafile::Precision::double_precision}},
                weighing.precision);
  // Parsing as int refuses "2.5", which stops at the point, and numbers too large for an int. The
  // default is filled in by complete_weigh_command, as it depends on the machine.
  weigh.add_option("--jobs", weighing.jobs, "characters weighed at once (default: one a core)")
      ->check(number_check<int>("N", "a whole number of at least 1", [](int n) { return n >= 1; }))
      ->type_name("N");
  // The bound in the message comes from kMostResamples, so the two cannot drift apart. 1000000 is
  // accepted and 1000001 refused, as is "1e6", because the whole-number parse stops at the e.
  weigh
      .add_option("--bootstrap", weighing.bootstrap,
                  "also weigh each continuous character again on N resamples of its specimens, "
                  "and each discrete one with each species left out, for the range of D and the "
                  "share that keeps the grade")
      ->check(number_check<std::int64_t>(
          "N", "a whole number from 1 to " + std::to_string(kMostResamples),
          [](std::int64_t n) { return n >= 1 && n <= kMostResamples; }))
      ->type_name("N");
  // The rule accepts each parsed number, as the range is already enforced by the unsigned 64-bit
  // parse: "-1" and 18446744073709551616 (2^64) both fail there.
  weigh
      .add_option("--seed", weighing.seed,
                  "the seed of the resamples of --bootstrap (default 1): the same seed, the "
                  "same resamples")
      ->check(number_check<std::uint64_t>("S", "a whole number from 0 to 2^64 - 1",
                                          [](std::uint64_t) { return true; }))
      ->type_name("S");
  // This changes the exit status alone: weigh() looks at it after the outputs have been written
  // and put in place.
  weigh.add_flag("--strict", command.strict,
                 "exit status 1 when some character could not be weighed");
}

// The table.
void add_table_options(CLI::App& weigh, WeighCommand& command) {
  datafile::WriteOptions& write = command.request.write;
  weigh
      .add_option("-o,--output", command.output_path,
                  "write the table to FILE instead of standard output")
      ->type_name("FILE");
  choice_option(weigh, "--format", "FORMAT",
                "text (default), csv, json, nexus (a WTSET), or for programs of whole-number "
                "weights phylip (the matrix), phylip-names (its key), phylip-weights (for pars), "
                "raxml-weights (for RAxML -a) or tnt (ccode commands)",
                format_choices(), command.request.format);
  choice_option(weigh, "--sort", "ORDER",
                "rows of the text table and the picture: file (default) or weight, highest WD "
                "first",
                {{"file", datafile::RowOrder::file}, {"weight", datafile::RowOrder::weight}},
                write.order);
  weigh.add_flag("--pairs", write.pairs,
                 "add each continuous character's species means, letter groups, analysis of "
                 "variance and pairs to the text and JSON tables (with csv: to --pairs-csv and "
                 "--species-csv)");
  choice_option(weigh, "--weights", "WEIGHTS",
                "the weights of --format nexus, phylip-weights, raxml-weights and tnt: wd "
                "(default) or wa",
                {{"wd", datafile::WeightChoice::wd}, {"wa", datafile::WeightChoice::wa}},
                write.weights);
  // Both ends are allowed here, unlike --alpha. With the default K of 5 a weight of 0.62 gives
  // 3.1, written as 3.
  weigh
      .add_option("--weight-scale", write.weight_scale,
                  "the whole-number weights are round(weight x K) (default 5)")
      ->check(number_check<double>("K", "a number from 1 to 100",
                                   [](double k) { return k >= 1 && k <= 100; }))
      ->type_name("K");
  weigh.add_flag("--wide", write.wide, "keep long character names whole in the text table");
  weigh.add_flag("--decimal-comma", write.decimal_comma,
                 "CSV with ; between fields and decimal commas, for spreadsheets that want them");
}

// The files beside the table.
void add_file_options(CLI::App& weigh, WeighCommand& command) {
  // Only the path is stored; complete_weigh_command tells the run that a picture is wanted. The
  // same holds for --pairs-csv, --species-csv and --answers below.
  weigh
      .add_option("--plot", command.plot_path,
                  "also draw the weights, and what each continuous character separates: SVG, PDF "
                  "or PNG by the file's extension (- for SVG on standard output)")
      ->type_name("OUT.svg|.pdf|.png");
  weigh
      .add_option("--title", command.request.write.title,
                  "the title of the picture (default: the data file's name)")
      ->type_name("TEXT");
  weigh
      .add_option("--pairs-csv", command.pairs_csv_path,
                  "also write every pair of species of each continuous character (difference, "
                  "Tukey's interval, adjusted p, the method's decision) as CSV (- for standard "
                  "output)")
      ->type_name("FILE");
  weigh
      .add_option("--species-csv", command.species_csv_path,
                  "also write each species of each continuous character (n, mean, sd, se, min, "
                  "max, letters) as CSV (- for standard output)")
      ->type_name("FILE");
  weigh
      .add_option("--answers", command.answers_path,
                  "also write the dialogue's answers for the same data to this file (- for "
                  "standard output)")
      ->type_name("FILE");
}

// The processors this process may run on.
int available_cores() {
  cpu_set_t cores;
  // The affinity mask comes first because it can be smaller than the machine: a process bound to 2
  // of 8 processors gets 2 jobs, not 8. The call fails where the kernel's mask does not fit in
  // cpu_set_t, and the count below then stands in.
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return CPU_COUNT(&cores);
  }
  const unsigned count = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the number is unknown, and --jobs promises at least
  // 1.
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace

// CLI11 keeps references into `command`, so the object must stay alive and in place until the
// parse is over. The order of the calls is the order of the options in --help.
void add_weigh_options(CLI::App& weigh, WeighCommand& command) {
  add_input_options(weigh, command);
  add_cell_options(weigh, command);
  add_weighing_options(weigh, command);
  add_table_options(weigh, command);
  add_file_options(weigh, command);
}

// To be called after the parse, since it works from the options' counts, and before the run, which
// reads the fields set here.
void complete_weigh_command(const CLI::App& weigh, WeighCommand& command) {
  for (const CLI::Option* option : weigh.get_options()) {
    // An option is recorded under its first long name, so "-o" is found as "--output". FILE has no
    // long name and is left out.
    if (option->count() > 0 && !option->get_lnames().empty()) {
      command.given.insert("--" + option->get_lnames().front());
    }
  }
  datafile::WeighRequest& request = command.request;
  request.source = command.file == "-" ? "standard input" : command.file;
  request.write.source = request.source;
  // The test is whether the option was given, not whether the title is empty, so an empty title
  // asked for is kept. Otherwise "data/skulls.csv" gives "skulls.csv".
  if (!command.has("--title")) {
    request.write.title = command.file == "-"
                              ? request.source
                              : std::filesystem::path(command.file).filename().string();
  }
  if (!command.has("--jobs")) request.weighing.jobs = available_cores();
  // Reading the table uses the same number of jobs as weighing, so this must follow the line that
  // fills in the default.
  request.table.jobs = request.weighing.jobs;
  // These flags rest on `command.given`, filled by the loop above, and not on whether the paths
  // are empty.
  request.answers = command.has("--answers");
  request.plot = command.has("--plot");
  request.pairs_csv = command.has("--pairs-csv");
  request.species_csv = command.has("--species-csv");
}

}  // namespace taxweight::app
