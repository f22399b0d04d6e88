// The fields of a row of the table of weights: one list, from which the
// text, CSV and JSON tables take their columns, their values and the forms
// of their numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "weigh/weighed_study.h"

namespace taxweight::datafile {

// A field's value for one character: none (an empty cell, JSON's null), a
// text, an integer, a float, a truth, or a double (the statistics beside
// the method's, always in their shortest form).
using FieldValue = std::variant<std::monostate, std::string, std::int32_t, float, bool, double>;

// How a value is written: as its text, an integer, the shortest text that
// reads back to the same float, or a float with `decimals` decimals by the
// fixed-point rule of the dialogue's report.
struct NumberForm {
  enum Kind { text, integer, shortest, fixed };
  Kind kind = text;
  int decimals = 0;  // for fixed
};

struct OutputField {
  std::string_view name;        // the CSV header and the JSON key
  std::string_view heading;     // of the aligned table's column; fields that share one share the
                                // column, the cell the value of whichever the character has
  NumberForm form;              // in CSV and JSON (which writes no text for a number)
  NumberForm table_form;        // in the aligned table
  bool decimal_mark = false;    // holds a decimal point: a comma with --decimal-comma
  bool label = false;           // the aligned table cuts it to its label width unless --wide
  bool precision_mark = false;  // the aligned table marks it where single precision decides
  bool json_only = false;       // a key of JSON's records, no column of CSV or the aligned table
  FieldValue (*value)(const CharacterWeight&) = nullptr;
  bool aligned = true;  // a column of the aligned table (else of CSV and JSON only)
};

// The fields in the order of the tables: character, kind, species, states,
// specimens, q, D, grade, WD, WA, note, then the analysis of variance of a
// continuous character (df_between, df_within, SS_between, SS_within,
// MS_between, MS_within, F, p), which the aligned table leaves to its
// --pairs block; JSON's records also hold single_precision_decides,
// D_in_double, precision and the Brown-Forsythe test (brown_forsythe_F,
// brown_forsythe_p).
std::span<const OutputField> output_fields();

// The fields of a table of weights with --bootstrap, after those of
// output_fields() in CSV and JSON: stability (the sentence of the aligned
// table's column), D_low, D_high, grade_kept and samples. The aligned table
// takes only the first.
std::span<const OutputField> resampled_fields();

// A value as CSV and the aligned table write it: none as empty, an
// integer in decimal, a float or a double in `form`.
std::string field_text(const FieldValue& value, NumberForm form);

// A double as the shortest text that reads back to it ("0.0158", "1e-300",
// "nan", "inf"), or with the decimals of a fixed `form`.
std::string double_text(double value, NumberForm form = {NumberForm::shortest});

}  // namespace taxweight::datafile
