// The weigh command's run: the data file in and weighed; then the outputs
// streamed into temporary files, the one for standard output after them,
// and only then the files put in place, so that a run that fails changes
// no file.
// Tested in tests/app/app_test.cpp, tests/weigh_cases/, tests/output_safety.sh.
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
#include "console/byte_stream.h"
#include "run/weigh_run.h"
#include "study/data_file_error.h"
#include "writers/output_sink.h"
#include "writers/picture_formats.h"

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

// A temporary file as the writers' sink.
class FileSink final : public datafile::OutputSink {
 public:
  explicit FileSink(ReplacementFile& file) : file_(file) {}
  void write(std::string_view bytes) override { file_.append(bytes); }

 private:
  ReplacementFile& file_;
};

// Standard output as the writers' sink; its errors are told by
// finish_output.
class StandardOutputSink final : public datafile::OutputSink {
 public:
  explicit StandardOutputSink(console::ByteSink& out) : out_(out) {}
  void write(std::string_view bytes) override { out_.write(bytes.data(), bytes.size()); }

 private:
  console::ByteSink& out_;
};

void write_content(const datafile::WeighRun& run, const Output& out, datafile::OutputSink& sink) {
  switch (out.content) {
    case Content::svg: try { return run.write_picture(out.picture, sink);
      } catch (const datafile::PictureError& error) {
        throw Failure(out.path + ": " + error.what());
      }
    case Content::answers: return run.write_answers(sink);
    case Content::table: return run.write_table(sink);
    case Content::pairs_csv: return run.write_pairs_csv(sink);
    case Content::species_csv: return run.write_species_csv(sink);
  }
}

std::string left_out(const datafile::DialogueAnswers& answers) {
  std::string list;
  for (std::size_t i = 0; i < answers.left_out.size(); ++i) {
    list += (i == 0 ? "" : ", ") + answers.left_out[i];
  }
  return list;
}

// The warning that names what the answers leave out, if any.
std::string answers_warning(const WeighCommand& command, const datafile::DialogueAnswers& answers) {
  if (answers.left_out.empty()) return {};
  return "warning: " + (command.answers_path == "-" ? "standard output" : command.answers_path) +
         " leaves out: " + left_out(answers);
}

// Answers asked for that no character fits: the run fails as for any output
// that cannot be written, rather than leave an old file in place or end
// with status 0 without the file.
void check_answers(const WeighCommand& command, const datafile::DialogueAnswers& answers) {
  if (!command.request.answers || !answers.empty()) return;
  const std::string why = left_out(answers);
  throw Failure((command.answers_path == "-" ? "standard output" : command.answers_path) +
                ": no answers to write: no character fits a dialogue run" +
                (why.empty() ? "" : ": " + why));
}

// Every output of a run that read its file: the files streamed into their
// temporary copies and onto the disk, then the one output to standard
// output (so that a file that cannot be written leaves standard output
// untouched), and then, once all that went well, the files into place.
// False after a write error on standard output.
bool write_outputs(const std::vector<Output>& outputs, Replacements& files,
                   const datafile::WeighRun& run, const Streams& streams) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (files[i] == nullptr) continue;
    FileSink sink(*files[i]);
    write_content(run, outputs[i], sink);
    files[i]->finish();
  }
  for (const Output& out : outputs) {
    if (!out.to_standard_output()) continue;
    StandardOutputSink sink(streams.out);
    write_content(run, out, sink);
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
  check_picture_format(outputs);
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
  const datafile::WeighRun run(request, reader, input);
  progress.clear();
  if (!run.read()) throw Failure(run.failure());
  check_answers(command, run.answers());
  if (!write_outputs(outputs, files, run, streams)) return 2;
  for (const std::string& warning : run.warnings()) say(streams, warning);
  if (request.answers) {
    const std::string warning = answers_warning(command, run.answers());
    if (!warning.empty()) say(streams, warning);
  }
  return command.strict && !run.all_weighed() ? 1 : 0;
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
