// Where the outputs of a weigh run go: standard output or a file each,
// never over the data file and never two to one place.
#pragma once

#include <string>
#include <vector>

#include "app/file_identity.h"
#include "app/weigh_arguments.h"
#include "writers/picture_formats.h"

namespace taxweight::app {

enum class Content { table, svg, answers, pairs_csv, species_csv };

struct Output {
  Content content = Content::table;
  std::string option;  // the option that names it: "-o", "--plot", "--answers"
  std::string what;    // for the messages: "the table"
  std::string path;    // as given; "-" for standard output
  FileIdentity file;   // the file it names (not for standard output)
  // The picture's format, by the file's extension; SVG on standard output.
  datafile::PictureFormat picture = datafile::PictureFormat::svg;

  bool to_standard_output() const { return path == "-"; }
};

// The outputs that `command` asks for, the table first. Throws UsageError
// when more than one of them would go to standard output.
std::vector<Output> planned_outputs(const WeighCommand& command);

// Throws UsageError when an output would write over the data file `input`
// (named `input_name`), through a link or not, two outputs name the same
// file, or an output to standard output (what descriptor 1 is open on,
// `standard_output`) goes to a file that an output also names.
void check_outputs(const std::vector<Output>& outputs, const FileIdentity& input,
                   const std::string& input_name, const FileIdentity& standard_output);

// Throws UsageError when the picture's file is named with an extension
// other than .svg, .pdf and .png, and Failure when its format cannot be
// drawn by this build or on this system (PDF and PNG need librsvg).
void check_picture_format(const std::vector<Output>& outputs);

}  // namespace taxweight::app
