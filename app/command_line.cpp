// Command-line parsing with CLI11.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include "datafile/weigh_command.h"

namespace taxweight::app {

namespace {

void write(console::ByteSink& sink, std::string_view text) { sink.write(text.data(), text.size()); }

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
  datafile::WeighRequest request;
  datafile::add_weigh_options(*weigh, request);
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
  return datafile::run_weigh(request, out, err);
}

}  // namespace taxweight::app
