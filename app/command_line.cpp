// Command-line parsing with CLI11: argv into the plain record of a command.
// Tested in tests/app/app_test.cpp.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/failure.h"
#include "app/option_checks.h"
#include "app/weigh_options.h"
#include "text/nearest.h"
#include "writers/writers.h"

namespace taxweight::app {

namespace {

// As GNU programs print it: the program and its version, the copyright and
// the licence (TAXWEIGHT_COPYRIGHT and TAXWEIGHT_LICENSE, from LICENSE).
constexpr const char* kVersion =
    "taxweight " TAXWEIGHT_VERSION "\n" TAXWEIGHT_COPYRIGHT "\nLicense: " TAXWEIGHT_LICENSE
    ".\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

bool is_option(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string quoted(const std::string& word) { return "\"" + word + "\""; }

// The long names of the options of `app` ("--format"), and of its commands'.
std::vector<std::string> option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  for (const CLI::App* command : app.get_subcommands({})) {
    for (const std::string& name : option_names(*command)) names.push_back(name);
  }
  return names;
}

// What a user who typed the unknown option `word` most likely meant, as the
// end of the message: "--csv" is a format (" (did you mean --format csv?)"),
// else the nearest option.
std::string meant_option(const std::string& word, const CLI::App& app) {
  const std::string bare = word.substr(word.find_first_not_of('-'));
  for (const datafile::TableFormat& format : datafile::table_formats()) {
    if (bare == format.name) return " (did you mean --format " + bare + "?)";
  }
  const std::string name = word.substr(0, word.find('='));
  if (const auto meant = text::nearest(name, option_names(app))) {
    return " (did you mean " + *meant + "?)";
  }
  return "";
}

// What a user who typed the unknown command `word` most likely meant: a data
// file, to weigh; or the nearest command.
std::string meant_command(const std::string& word, const CLI::App& app) {
  const std::string::size_type dot = word.rfind('.');
  if (dot != std::string::npos || word.find('/') != std::string::npos) {
    return " (to weigh a data file: taxweight weigh " + word + ")";
  }
  std::vector<std::string> commands;
  for (const CLI::App* command : app.get_subcommands({})) commands.push_back(command->get_name());
  if (const auto meant = text::nearest(word, commands)) return " (did you mean " + *meant + "?)";
  return "";
}

// What CLI11 left over before the command: an unknown option or command,
// the first in the order of the command line.
void refuse_leftovers(const std::vector<std::string>& leftovers, const CLI::App& app) {
  if (leftovers.empty()) return;
  const std::string& word = leftovers.front();
  if (is_option(word)) throw UsageError("unknown option " + quoted(word) + meant_option(word, app));
  throw UsageError("unknown command " + quoted(word) + meant_command(word, app));
}

// What the command left over: an unknown option first, as it may have taken
// the place of the file, else an argument too many.
void refuse_command_leftovers(const std::vector<std::string>& leftovers, const CLI::App& app) {
  for (const std::string& word : leftovers) {
    if (is_option(word)) {
      throw UsageError("unknown option " + quoted(word) + meant_option(word, app));
    }
  }
  if (!leftovers.empty()) throw UsageError("unexpected argument " + quoted(leftovers.front()));
}

// The parse itself: CLI11 keeps what it does not know for the checks after.
void parse(CLI::App& app, CLI::App& weigh, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success&) {
    throw;  // --help or --version
  } catch (const CLI::ParseError& error) {
    // An unknown option is named first, before anything it made go wrong.
    refuse_leftovers(app.remaining(), app);
    refuse_command_leftovers(weigh.remaining(), app);
    throw UsageError(error.what());
  }
  refuse_leftovers(app.remaining(), app);
  refuse_command_leftovers(weigh.remaining(), app);
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CLI::App app(
      "Weights of taxonomic characters by their degree of discrimination.\n"
      "Without arguments, taxweight runs its dialogue on standard input and output.",
      "taxweight");
  app.set_version_flag("--version", kVersion);
  app.allow_extras();
  CLI::App* weigh = app.add_subcommand(
      "weigh", "Weigh every character of a NEXUS matrix or a specimen table (CSV or TSV)");
  weigh->allow_extras();
  CommandLine line;
  add_weigh_options(*weigh, line.weigh);
  try {
    parse(app, *weigh, argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {CommandLine::Action::help, app.help(), {}};
  } catch (const CLI::CallForVersion&) {
    return {CommandLine::Action::version, kVersion, {}};
  }
  if (!weigh->parsed()) throw UsageError("a command is required");
  complete_weigh_command(*weigh, line.weigh);
  check_weigh_options(line.weigh);
  return line;
}

int run_command_line(int argc, const char* const* argv, const Streams& streams) {
  CommandLine line;
  try {
    line = parse_command_line(argc, argv);
  } catch (const UsageError& error) {
    say_usage(streams, error.what());
    return 2;
  }
  if (line.action == CommandLine::Action::weigh) return run_weigh_command(line.weigh, streams);
  streams.out.write(line.text.data(), line.text.size());
  return finish_output(streams) ? 0 : 2;
}

}  // namespace taxweight::app
