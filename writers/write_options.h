// How the writers lay a weighed study out, as the command line asks.
#pragma once

#include <string>

namespace taxweight::datafile {

enum class OutputFormat {
  text,
  csv,
  json,
  nexus,
  // For the programs that take whole-number weights (writers/exports.h).
  phylip,
  phylip_names,
  phylip_weights,
  raxml_weights,
  tnt
};
enum class RowOrder { file, weight };  // weight: by WD, highest first
enum class WeightChoice { wd, wa };

// How the writers lay a weighed study out.
struct WriteOptions {
  RowOrder order = RowOrder::file;          // the rows of the text table and chart (--sort)
  bool pairs = false;                       // means, letters and differing pairs (--pairs)
  WeightChoice weights = WeightChoice::wd;  // the weights of a WTSET and the exports (--weights)
  // The whole-number weights of the exports are round(weight x scale) (--weight-scale).
  double weight_scale = 5;
  std::string source = "standard input";  // the data file, as the outputs name it
  std::string title;                      // of the picture (--title); else the file's name
  bool wide = false;           // the text table keeps long character labels whole (--wide)
  bool decimal_comma = false;  // CSV with ';' between fields and decimal commas (--decimal-comma)
  bool terminal = false;       // the text goes to a terminal: control characters escaped
};

}  // namespace taxweight::datafile
