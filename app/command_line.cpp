// Command-line parsing with CLI11: argv into the plain request of a command.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/weigh_command.h"
#include "datafile/writers.h"

namespace taxweight::app {

namespace {

void write(console::ByteSink& sink, std::string_view text) { sink.write(text.data(), text.size()); }

// The number nearest to the whole of `text`; false when it is not a number.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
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
            for (const auto& choice : choices) {
              if (CLI::detail::to_lower(word) == choice.first) target = choice.second;
            }
          },
          help)
      ->check(CLI::IsMember(words, CLI::ignore_case).description(""))
      ->type_name(type);
}

// The formats of the table, from the one list of them.
std::vector<std::pair<std::string, datafile::OutputFormat>> format_choices() {
  std::vector<std::pair<std::string, datafile::OutputFormat>> choices;
  for (const datafile::TableFormat& format : datafile::table_formats()) {
    choices.emplace_back(std::string(format.name), format.format);
  }
  return choices;
}

void add_weigh_options(CLI::App& weigh, WeighCommand& command) {
  datafile::WeighRequest& request = command.request;
  weigh
      .add_option("FILE", command.file,
                  "NEXUS matrix or specimen table (CSV or TSV); - for standard input")
      ->required()
      ->type_name("");
  choice_option(weigh, "--format", "FORMAT", "text (default), csv, json, or nexus (a WTSET)",
                format_choices(), request.format);
  choice_option(weigh, "--sort", "ORDER",
                "rows of the text table: file (default) or weight, highest WD first",
                {{"file", datafile::RowOrder::file}, {"weight", datafile::RowOrder::weight}},
                request.write.order);
  auto* continuous = weigh.add_flag_callback(
      "--continuous",
      [&request] { request.table.forced_kind = datafile::CharacterKind::continuous; },
      "weigh every column of a table as continuous");
  auto* discrete = weigh.add_flag_callback(
      "--discrete", [&request] { request.table.forced_kind = datafile::CharacterKind::discrete; },
      "weigh every column of a table as discrete");
  continuous->excludes(discrete);
  weigh
      .add_option("--alpha", request.weighing.alpha,
                  "significance level of the table value q (default 0.05)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            double alpha = 0;
            if (!parse_number(text, alpha) || !(alpha > 0 && alpha < 1)) {
              return "ALPHA must be a number between 0 and 1, not " + text;
            }
            return {};
          },
          ""))
      ->type_name("ALPHA");
  weigh
      .add_option_function<std::string>(
          "--q",
          [&request](const std::string& text) {
            float q = 0;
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
  choice_option(weigh, "--weights", "WEIGHTS", "the weights of --format nexus: wd (default) or wa",
                {{"wd", datafile::WeightChoice::wd}, {"wa", datafile::WeightChoice::wa}},
                request.write.weights);
  weigh
      .add_option("--plot", command.plot_path,
                  "also draw the weights, and what each continuous character separates, as SVG")
      ->type_name("OUT.svg");
  weigh.add_flag("--pairs", request.write.pairs,
                 "add each continuous character's species means, letter groups and the pairs that "
                 "differ to the text and JSON tables");
  weigh
      .add_option("--answers", command.answers_path,
                  "also write the dialogue's answers for the same data to this file")
      ->type_name("FILE");
}

// The request from what the options gave.
void complete(WeighCommand& command) {
  datafile::WeighRequest& request = command.request;
  request.source = command.file == "-" ? "standard input" : command.file;
  request.write.source = request.source;
  request.answers = !command.answers_path.empty();
  request.plot = !command.plot_path.empty();
}

}  // namespace

int run_command_line(int argc, const char* const* argv, console::ByteSink& out,
                     console::ByteSink& err) {
  CLI::App app(
      "Weights of taxonomic characters by their degree of discrimination.\n"
      "Without arguments, taxweight runs its dialogue on standard input and output.",
      "taxweight");
  app.set_version_flag("--version", "taxweight " TAXWEIGHT_VERSION);
  app.require_subcommand(1, 1);
  CLI::App* weigh = app.add_subcommand(
      "weigh", "Weigh every character of a NEXUS matrix or a specimen table (CSV or TSV)");
  WeighCommand command;
  add_weigh_options(*weigh, command);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    write(out, app.help());
    return 0;
  } catch (const CLI::CallForVersion& version) {
    write(out, std::string(version.what()) + "\n");
    return 0;
  } catch (const CLI::ParseError& error) {
    write(err, std::string("taxweight: ") + error.what() + "; see taxweight --help\n");
    return 2;
  }
  complete(command);
  return run_weigh_command(command, out, err);
}

}  // namespace taxweight::app
