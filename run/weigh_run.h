// taxweight weigh: a data file read and weighed, then each output written
// to the sink its caller gives, as it is made.
#pragma once

#include <string>
#include <vector>

#include "readers/readers.h"
#include "run/weigh_request.h"
#include "study/byte_source.h"
#include "study/study.h"
#include "weigh/weighed_study.h"
#include "writers/output_sink.h"
#include "writers/picture_formats.h"
#include "writers/writers.h"

namespace taxweight::datafile {

// One run: the data file read and weighed on construction; the outputs
// written afterwards, each by one call, as often as asked.
class WeighRun {
 public:
  // Reads `input` with `reader` (choose_reader: the file's head decides,
  // once) and weighs every character, as `request` asks.
  WeighRun(const WeighRequest& request, const Reader& reader, DataInput& input);

  // False when the file cannot be used: failure() then holds the one line
  // that says why ("FILE:LINE: what is wrong"), and nothing can be written.
  bool read() const { return read_; }
  const std::string& failure() const { return failure_; }
  bool all_weighed() const { return weighed_.all_weighed(); }
  // What the readers let pass, one line each ("FILE:LINE: warning: text"),
  // in file order.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The table in the format asked for.
  void write_table(OutputSink& sink) const;
  // The picture (for WeighRequest::plot).
  void write_svg(OutputSink& sink) const;
  // The picture in `format`: the SVG as write_svg writes it, or drawn from
  // it as PDF or PNG (write_picture, writers/picture_formats.h; throws
  // PictureError).
  void write_picture(PictureFormat format, OutputSink& sink) const;
  // The long tables of pairs and of species (WeighRequest::pairs_csv,
  // species_csv).
  void write_pairs_csv(OutputSink& sink) const;
  void write_species_csv(OutputSink& sink) const;
  // The dialogue's answers (for WeighRequest::answers): which characters
  // they hold and leave out, and the answers themselves, nothing when no
  // character fits.
  const DialogueAnswers& answers() const { return answers_; }
  void write_answers(OutputSink& sink) const;

 private:
  WeighRequest request_;
  bool read_ = false;
  std::string failure_;
  std::vector<std::string> warnings_;
  Study study_;
  WeighedStudy weighed_;
  DialogueAnswers answers_;
};

// A run with every output in memory: for the tests and the fuzzers.
struct WeighOutcome {
  bool read = false;
  std::string failure;
  bool all_weighed = false;  // every character was weighed
  std::string table;         // in the format asked for
  std::string svg;           // with WeighRequest::plot
  std::string answers;       // with WeighRequest::answers; empty when no character fits
  std::string pairs_csv;     // with WeighRequest::pairs_csv
  std::string species_csv;   // with WeighRequest::species_csv
  std::vector<std::string> answers_left_out;  // the characters the answers leave out, and why
  // What the readers let pass, one line each ("FILE:LINE: warning: text"), in
  // file order; first, when fewer threads than asked for could be started,
  // the line that says so ("warning: 3 of 15 threads could not be started:
  // weighing on 12").
  std::vector<std::string> warnings;
};

// Reads `input` with `reader` (choose_reader: the file's head decides, once),
// weighs every character and writes what `request` asks for.
WeighOutcome run_weigh(const WeighRequest& request, const Reader& reader, DataInput& input);

}  // namespace taxweight::datafile
