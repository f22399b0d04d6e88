// The weigh command's run: the data file in; the outputs written to
// temporary files, the table to standard output, and only then the files
// put in place, so that a run that fails changes no file.
#include "app/weigh_command.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/failure.h"
#include "app/input_file.h"
#include "app/option_checks.h"
#include "app/progress_line.h"
#include "app/replacement_file.h"
#include "app/weigh_outputs.h"
#include "run/weigh_run.h"
#include "study/data_file_error.h"

namespace taxweight::app {

namespace {

// The outputs that go to files, each with its replacement, in the order of
// the outputs (none for standard output).
using Replacements = std::vector<std::unique_ptr<ReplacementFile>>;

Replacements open_replacements(const std::vector<Output>& outputs) {
  Replacements files;
  for (const Output& out : outputs) {
    files.push_back(out.to_standard_output()
                        ? nullptr
                        : std::make_unique<ReplacementFile>(out.path, out.file.resolved, out.what));
  }
  return files;
}

// The reader of the data file, from its head.
const datafile::Reader& reader_of(datafile::DataInput& input, const std::string& source) {
  try {
    return datafile::choose_reader(input);
  } catch (const datafile::DataFileError& error) {
    throw Failure(source + ": " + error.what());
  }
}

const std::string& content(const datafile::WeighOutcome& outcome, Content which) {
  switch (which) {
    case Content::svg: return outcome.svg;
    case Content::answers: return outcome.answers;
    case Content::table: break;
  }
  return outcome.table;
}

std::string left_out(const datafile::WeighOutcome& outcome) {
  std::string list;
  for (std::size_t i = 0; i < outcome.answers_left_out.size(); ++i) {
    list += (i == 0 ? "" : ", ") + outcome.answers_left_out[i];
  }
  return list;
}

// The warning that names what the answers leave out, if any.
std::string answers_warning(const WeighCommand& command, const datafile::WeighOutcome& outcome) {
  if (outcome.answers_left_out.empty()) return {};
  return "warning: " + (command.answers_path == "-" ? "standard output" : command.answers_path) +
         " leaves out: " + left_out(outcome);
}

// Answers asked for that no character fits: the run fails as for any output
// that cannot be written, rather than leave an old file in place or end
// with status 0 without the file.
void check_answers(const WeighCommand& command, const datafile::WeighOutcome& outcome) {
  if (!command.request.answers || !outcome.answers.empty()) return;
  const std::string why = left_out(outcome);
  throw Failure((command.answers_path == "-" ? "standard output" : command.answers_path) +
                ": no answers to write: no character fits a dialogue run" +
                (why.empty() ? "" : ": " + why));
}

// Every output of a run that read its file: the files to their temporary
// copies, one output to standard output, and then, once all that went
// well, the files into place. False after a write error on standard output.
bool write_outputs(const std::vector<Output>& outputs, Replacements& files,
                   const datafile::WeighOutcome& outcome, const Streams& streams) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& bytes = content(outcome, outputs[i].content);
    if (files[i] != nullptr) files[i]->write(bytes);
    if (outputs[i].to_standard_output()) streams.out.write(bytes.data(), bytes.size());
  }
  if (!finish_output(streams)) return false;
  for (const auto& file : files) {
    if (file != nullptr) file->commit();
  }
  return true;
}

int weigh(const WeighCommand& command, const Streams& streams) {
  const std::vector<Output> outputs = planned_outputs(command);
  const InputFile file(command.file);
  check_outputs(outputs, file.identity(), command.request.source, identify_descriptor(1));
  Replacements files = open_replacements(outputs);
  datafile::DescriptorSource bytes(file.fd());
  datafile::DataInput input(bytes, command.request.source);
  const datafile::Reader& reader = reader_of(input, command.request.source);
  check_options_for_reader(command, reader);
  datafile::WeighRequest request = command.request;
  request.write.terminal = outputs.front().to_standard_output() && streams.out_terminal;
  ProgressLine progress(streams.err, progress_wanted(streams.err_terminal));
  request.weighing.progress = [&progress](std::size_t done, std::size_t total) {
    progress.update(done, total);
  };
  const datafile::WeighOutcome outcome = datafile::run_weigh(request, reader, input);
  progress.clear();
  if (!outcome.read) throw Failure(outcome.failure);
  check_answers(command, outcome);
  if (!write_outputs(outputs, files, outcome, streams)) return 2;
  for (const std::string& warning : outcome.warnings) say(streams, warning);
  if (request.answers) {
    const std::string warning = answers_warning(command, outcome);
    if (!warning.empty()) say(streams, warning);
  }
  return command.strict && !outcome.all_weighed ? 1 : 0;
}

}  // namespace

int run_weigh_command(const WeighCommand& command, const Streams& streams) {
  try {
    return weigh(command, streams);
  } catch (const UsageError& error) {
    say_usage(streams, error.what());
  } catch (const Failure& failure) {
    say(streams, failure.what());
  }
  return 2;
}

}  // namespace taxweight::app
