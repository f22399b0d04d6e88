// The one list of the fields of the table of weights.
// Tested in tests/weigh/weigh_test.cpp.
#include "writers/output_fields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "text/number_text.h"
#include "writers/output_rows.h"

namespace taxweight::datafile {

namespace {

bool continuous(const CharacterWeight& c) { return c.kind == CharacterKind::continuous; }

// None for a character not weighed. A weighed one whose value is NaN still yields that NaN as a
// float, which the JSON table turns into null.
FieldValue weighed_float(const CharacterWeight& c, float value) {
  return c.weighed ? FieldValue(value) : FieldValue();
}

// A field of the analysis of a weighed continuous character.
template <typename Value>
FieldValue analysed(const CharacterWeight& c, Value (*of)(const MeasuredStatistics&)) {
  // The accessor runs only when there is an analysis, so it may read its argument without a check.
  // Callers name Value themselves, since it cannot be deduced from a lambda that has yet to
  // convert to a function pointer.
  return c.analysis ? FieldValue(of(*c.analysis)) : FieldValue();
}

constexpr NumberForm kText{NumberForm::text};
constexpr NumberForm kInteger{NumberForm::integer};
constexpr NumberForm kShortest{NumberForm::shortest};
constexpr NumberForm fixed(int decimals) { return {NumberForm::fixed, decimals}; }

// The order of the rows is the order of the fields in the tables. Each row is filled by position:
// name, heading, form, table form, then the flags decimal_mark, label, precision_mark and
// json_only, then the function, and last aligned, which stays true when left out. The JSON table
// writes rows with aligned false through tail_json, which knows doubles, integers and texts, and
// the others through field_json, which knows floats, integers, texts and truths. A value of a type
// its path does not know comes out as null, so a double needs the false.
const std::array<OutputField, 24> kFields =
    {
        {
            {"character", "character", kText, kText, false, true, false, false,
             [](const CharacterWeight& c) { return FieldValue(c.name); }},
            {"kind", "kind", kText, kText, false, false, false, false,
             [](const CharacterWeight& c) { return FieldValue(kind_name(c.kind)); }},
            {"species", "species", kInteger, kInteger, false, false, false, false,
             [](const CharacterWeight& c) { return FieldValue(c.species); }},
            // A discrete character's states and a continuous one's specimens per
            // species share the aligned table's column.
            {"states", "states/specimens", kInteger, kInteger, false, false, false, false,
             [](const CharacterWeight& c) {
               // A negative count means none. At most one of this field and the next has a value,
               // which lets them share a heading: a discrete character with 3 states gives 3 here
               // and nothing for specimens.
               return !continuous(c) && c.states >= 0 ? FieldValue(c.states) : FieldValue();
             }},
            {"specimens", "states/specimens", kInteger, kInteger, false, false, false, false,
             [](const CharacterWeight& c) {
               return continuous(c) && c.specimens >= 0 ? FieldValue(c.specimens) : FieldValue();
             }},
            {"q", "q", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               // Needs both conditions: a discrete character has no q, and a continuous one has it
               // only when weighed.
               return continuous(c) ? weighed_float(c, c.q) : FieldValue();
             }},
            {"D", "D", kShortest, fixed(4), true, false, true, false,
             [](const CharacterWeight& c) { return weighed_float(c, c.d); }},
            // JSON's form of the aligned table's mark and the line below it.
            {"single_precision_decides", "", kText, kText, false, false, false, true,
             [](const CharacterWeight& c) { return FieldValue(single_precision_decides(c)); }},
            {"D_in_double", "", kShortest, kShortest, false, false, false, true,
             [](const CharacterWeight& c) {
               // Has a value exactly when the field before it is true, so a reader of the JSON can
               // test either one.
               return single_precision_decides(c) ? FieldValue(c.d_in_double) : FieldValue();
             }},
            // The arithmetic of the D and the weights; none for a character not weighed.
            {"precision", "", kText, kText, false, false, false, true,
             [](const CharacterWeight& c) {
               if (!c.weighed) return FieldValue();
               return FieldValue(
                   std::string(c.precision == Precision::double_precision ? "double" : "single"));
             }},
            {"grade", "grade", kText, kText, false, false, false, false,
             [](const CharacterWeight& c) {
               std::string grade = grade_text(c);
               // An empty grade becomes none, so that JSON holds null and not an empty text. The
               // note below is passed on as a text even when it is empty.
               return grade.empty() ? FieldValue() : FieldValue(std::move(grade));
             }},
            {"WD", "WD", kShortest, fixed(2), true, false, false, false,
             [](const CharacterWeight& c) { return weighed_float(c, c.weights.wd); }},
            {"WA", "WA", kShortest, fixed(2), true, false, false, false,
             [](const CharacterWeight& c) { return weighed_float(c, c.weights.wa); }},
            {"note", "note", kText, kText, false, false, false, false,
             [](const CharacterWeight& c) { return FieldValue(joined_notes(c)); }},
            // The analysis of variance of a weighed continuous character, in double
            // precision; the last columns of CSV, so that readers by position keep
            // the others.
            {"df_between", "", kInteger, kInteger, false, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<std::int32_t>(c, [](const MeasuredStatistics& a) {
                 // FieldValue has one integer type, std::int32_t, so the degrees of freedom are
                 // brought to it here.
                 return static_cast<std::int32_t>(a.anova.df_between);
               });
             },
             false},
            {"df_within", "", kInteger, kInteger, false, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<std::int32_t>(c, [](const MeasuredStatistics& a) {
                 return static_cast<std::int32_t>(a.anova.df_within);
               });
             },
             false},
            {"SS_between", "", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<double>(
                   c, [](const MeasuredStatistics& a) { return a.anova.ss_between; });
             },
             false},
            {"SS_within", "", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<double>(
                   c, [](const MeasuredStatistics& a) { return a.anova.ss_within; });
             },
             false},
            {"MS_between", "", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<double>(
                   c, [](const MeasuredStatistics& a) { return a.anova.ms_between; });
             },
             false},
            {"MS_within", "", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<double>(
                   c, [](const MeasuredStatistics& a) { return a.anova.ms_within; });
             },
             false},
            {"F", "", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               // An F or p that is not finite differs between the tables: double_text writes it as
               // "inf" or "nan", while the JSON table writes null.
               return analysed<double>(c, [](const MeasuredStatistics& a) { return a.anova.f; });
             },
             false},
            {"p", "", kShortest, kShortest, true, false, false, false,
             [](const CharacterWeight& c) {
               return analysed<double>(c, [](const MeasuredStatistics& a) { return a.anova.p; });
             },
             false},
            // The test of equal variances, which the note names when they differ.
            {"brown_forsythe_F", "", kShortest, kShortest, false, false, false, true,
             [](const CharacterWeight& c) {
               return analysed<double>(
                   c, [](const MeasuredStatistics& a) { return a.brown_forsythe.f; });
             },
             false},
            {"brown_forsythe_p", "", kShortest, kShortest, false, false, false, true,
             [](const CharacterWeight& c) {
               return analysed<double>(
                   c, [](const MeasuredStatistics& a) { return a.brown_forsythe.p; });
             },
             false},
        }};

// A share as a percentage, with one decimal when it is not a whole one, so
// that 999 of 1000 does not read as 100%.
std::string percent_text(double share) {
  // A share of 0.999 gives "99.9" and then "99.9%"; a share of 0.5 gives "50.0", loses its ".0"
  // and becomes "50%".
  std::string text = double_text(share * 100.0, fixed(1));
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text + "%";
}

// The range of D over the resamples and the share that keeps the grade, as
// one sentence.
FieldValue stability_sentence(const CharacterWeight& c) {
  if (!c.stability) return {};
  const Stability& s = *c.stability;
  // The kind of character chooses the wording throughout: a continuous one speaks of resamples and
  // a 95% range, any other of species left out one by one.
  const bool measured = continuous(c);
  std::string text;
  // Only the low end is tested, so it stands for the whole range: a NaN there means that no D can
  // be shown, and the high end is then not read.
  if (std::isnan(s.low)) {
    text = measured ? "D not defined in any resample" : "D not defined with any species left out";
  } else {
    text = "D " + double_text(s.low, fixed(4)) + " to " + double_text(s.high, fixed(4)) +
           (measured ? " (95%)" : " (species left out)");
  }
  // Turns the share back into a count for the wording with species left out. Rounding matters,
  // because the product can fall just below the whole number: 0.29 * 100 is 28.999999999999996 in
  // double, which a plain cast would cut to 28.
  const auto kept =
      static_cast<std::int64_t>(std::llround(s.grade_kept * static_cast<double>(s.samples)));
  // With a share of 0.9, a continuous character over 1000 samples reads "grade kept in 90% of 1000
  // resamples", and a discrete one over 10 samples reads "grade kept in 9 of 10 species left out".
  text += measured ? "; grade kept in " + percent_text(s.grade_kept) + " of " +
                         std::to_string(s.samples) + " resamples"
                   : "; grade kept in " + std::to_string(kept) + " of " +
                         std::to_string(s.samples) + " species left out";
  return FieldValue(std::move(text));
}

// The pointer to member lets D_low, D_high and grade_kept share one rule: none without a
// stability, and none for a NaN. Their cells are therefore empty where the fields of the analysis
// would show "nan".
FieldValue stability_number(const CharacterWeight& c, double Stability::*member) {
  if (!c.stability || std::isnan((*c.stability).*member)) return {};
  return FieldValue((*c.stability).*member);
}

// After the others, only with --bootstrap: the statistics of the resamples
// are not the method's, and are kept in double precision.
const std::array<OutputField, 5> kResampledFields = {{
    {"stability", "stability of D", kText, kText, true, false, false, false, stability_sentence},
    {"D_low", "", kShortest, kShortest, true, false, false, false,
     [](const CharacterWeight& c) { return stability_number(c, &Stability::low); }},
    {"D_high", "", kShortest, kShortest, true, false, false, false,
     [](const CharacterWeight& c) { return stability_number(c, &Stability::high); }},
    {"grade_kept", "", kShortest, kShortest, true, false, false, false,
     [](const CharacterWeight& c) { return stability_number(c, &Stability::grade_kept); }},
    {"samples", "", kInteger, kInteger, false, false, false, false,
     [](const CharacterWeight& c) {
       // Cast to the integer type of FieldValue. The count is given even when the range of D is
       // NaN, as it depends only on there being a stability.
       return c.stability ? FieldValue(static_cast<std::int32_t>(c.stability->samples))
                          : FieldValue();
     }},
}};

}  // namespace

// A double as its shortest text that reads back to it, or with `decimals`
// decimals; "nan" for a NaN.
std::string double_text(double value, NumberForm form) {
  // Handled before the conversion, since std::to_chars may write a sign before a NaN.
  if (std::isnan(value)) return "nan";
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // it fits well within the buffer.
  char text[64];
  // Any form but fixed gets the shortest text, so a field marked text or integer that holds a
  // double still loses no digits.
  const auto end =
      form.kind == NumberForm::fixed
          ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, form.decimals)
          : std::to_chars(text, text + sizeof text, value);
  // Built from the two ends, because std::to_chars writes no terminating zero.
  return {text, end.ptr};
}

// The span views an array of static storage, so callers may keep it and the pointers into it.
std::span<const OutputField> output_fields() { return kFields; }

std::span<const OutputField> resampled_fields() { return kResampledFields; }

// The type held by the value decides how it is written, not the form: a text, integer or truth
// ignores `form`, which counts only for floats and doubles.
std::string field_text(const FieldValue& value, NumberForm form) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? "true" : "false";
  // Floats have a branch of their own and are not widened to double: 0.1f as a double would need
  // 0.10000000149011612 to read back, while "0.1" is enough for the float.
  if (const auto* number = std::get_if<float>(&value)) {
    return form.kind == NumberForm::fixed ? text::fixed_text(*number, form.decimals)
                                          : text::shortest_text(*number);
  }
  if (const auto* number = std::get_if<double>(&value)) return double_text(*number, form);
  // Reached only by a value of none, which gives an empty cell.
  return {};
}

}  // namespace taxweight::datafile
