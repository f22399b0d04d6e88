// The outputs of a run, and the checks that keep them off the data file and
// off each other.
// Tested in tests/app/app_test.cpp, tests/output_safety.sh.
#include "app/weigh_outputs.h"

#include "app/failure.h"

namespace taxweight::app {

namespace {

// An empty path, as when the option was not given, becomes "-", so both spellings of standard
// output take the same route from here on. Only a named file has its identity looked up; for
// standard output `file` keeps its default value and must not be compared.
Output output(Content content, std::string option, std::string what, const std::string& path) {
  Output planned{content, std::move(option), std::move(what), path.empty() ? "-" : path, {}};
  if (!planned.to_standard_output()) planned.file = identify_path(planned.path);
  return planned;
}

// How an output is named in a message: "--plot -", or "the table" when it
// was not named at all.
std::string named(const Output& out, bool by_option) {
  return by_option ? out.option + " " + out.path : out.what;
}

}  // namespace

std::vector<Output> planned_outputs(const WeighCommand& command) {
  std::vector<Output> outputs;
  // The table is planned whether or not it was asked for; the others join only when their option
  // was given. This order also decides which of two clashing outputs a message names first.
  outputs.push_back(output(Content::table, "-o", "the table", command.output_path));
  if (command.has("--plot")) {
    outputs.push_back(output(Content::svg, "--plot", "the picture", command.plot_path));
    const Output& picture = outputs.back();
    if (!picture.to_standard_output()) {
      // An extension that is not recognised becomes SVG here without an error;
      // check_picture_format looks the path up again and rejects it.
      outputs.back().picture =
          datafile::picture_format_of(picture.path).value_or(datafile::PictureFormat::svg);
    }
  }
  if (command.has("--pairs-csv")) {
    outputs.push_back(
        output(Content::pairs_csv, "--pairs-csv", "the table of pairs", command.pairs_csv_path));
  }
  if (command.has("--species-csv")) {
    outputs.push_back(output(Content::species_csv, "--species-csv", "the table of species",
                             command.species_csv_path));
  }
  if (command.has("--answers")) {
    outputs.push_back(output(Content::answers, "--answers", "the answers", command.answers_path));
  }
  // Remembers the first output bound for standard output, so that a second can be reported with
  // it. The pointer stays valid because `outputs` no longer grows.
  const Output* first = nullptr;
  for (const Output& out : outputs) {
    if (!out.to_standard_output()) continue;
    if (first == nullptr) {
      first = &out;
      continue;
    }
    // With "--plot -" and no -o, the message reads "the table and --plot - both go to standard
    // output" and adds the advice about -o; with "-o -" given, it names "-o -" and leaves the
    // advice out.
    const bool table_unnamed = first->content == Content::table && !command.has("--output");
    throw UsageError(named(*first, !table_unnamed) + " and " + named(out, true) +
                     " both go to standard output" +
                     (table_unnamed ? ": give the table a file with -o FILE" : ""));
  }
  return outputs;
}

void check_outputs(const std::vector<Output>& outputs, const FileIdentity& input,
                   const std::string& input_name, const FileIdentity& standard_output) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Output& out = outputs[i];
    if (out.to_standard_output()) {
      if (!standard_output.regular) continue;
      if (same_file(standard_output, input)) {
        throw UsageError("standard output is the data file " + input_name);
      }
      // A file put in place after the run would take the place of what
      // standard output wrote to it.
      for (const Output& file : outputs) {
        // Goes over the whole list, later outputs included, because the pairwise comparison below
        // passes over standard output.
        if (!file.to_standard_output() && same_file(standard_output, file.file)) {
          throw UsageError("standard output is " + file.option + " " + file.path + ": " +
                           file.what + " would replace " + out.what);
        }
      }
      continue;
    }
    if (same_file(out.file, input)) {
      throw UsageError(out.option + " " + out.path + " would write over the data file " +
                       input_name);
    }
    // Looking only at earlier outputs compares each pair once: the third is checked against the
    // first and second.
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].to_standard_output() && same_file(outputs[j].file, out.file)) {
        throw UsageError(outputs[j].option + " " + outputs[j].path + " and " + out.option + " " +
                         out.path + " are the same file");
      }
    }
  }
}

void check_picture_format(const std::vector<Output>& outputs) {
  for (const Output& out : outputs) {
    // Standard output has no extension to judge and keeps the default, SVG.
    if (out.content != Content::svg || out.to_standard_output()) continue;
    if (!datafile::picture_format_of(out.path)) {
      throw UsageError(out.option + " " + out.path +
                       ": the picture's name ends in .svg, .pdf or .png, which choose its format");
    }
    try {
      datafile::prepare_picture_format(out.picture);
    } catch (const datafile::PictureError& error) {
      throw Failure(out.path + ": " + error.what());
    }
  }
}

}  // namespace taxweight::app
