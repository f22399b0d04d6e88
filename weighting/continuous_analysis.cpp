// The continuous-character analysis: data entry, analysis of variance and the
// Tukey comparison of all pairs of species means.
//
// Every step is evaluated in extended precision from the stored
// single-precision operands and rounded to single precision when stored.
// Degenerate designs give infinities and NaN, never a stop: with one specimen
// per species the residual mean square is 0/0, no pair counts, and D = 5.
#include "weighting/continuous_analysis.h"

#include "weighting/extended.h"
#include "weighting/session.h"

namespace taxweight::weighting {

using console::Line;

void begin_measurements(ContinuousTables& t, std::int32_t nuto, std::int32_t nex) {
  t.somat = 0.0f;
  t.soma2t = 0.0f;
  t.soma2c = 0.0f;
  t.nex = nex;
  t.rnex = static_cast<float>(nex);
  t.rnuto = static_cast<float>(nuto);
  t.gltot = nuto * nex - 1;
  t.glcol = nuto - 1;
  t.glres = t.gltot - t.glcol;  // nuto (nex - 1)
  for (std::int32_t j = 1; j <= nuto; ++j) t.somac[j - 1] = 0.0f;
}

void add_measurement(ContinuousTables& t, std::int32_t j, float x) {
  const Extended e(x);
  t.somat = (Extended(t.somat) + e).to_float();
  t.soma2t = (Extended(t.soma2t) + e * e).to_float();  // the square is not rounded first
  t.somac[j - 1] = (Extended(t.somac[j - 1]) + e).to_float();
}

namespace {

// The analysis of variance down to the least significant difference.
void analysis_of_variance(ContinuousTables& t, std::int32_t nuto) {
  const Extended rnex(t.rnex);
  for (std::int32_t j = 1; j <= nuto; ++j) {
    t.mediacol[j - 1] = (Extended(t.somac[j - 1]) / rnex).to_float();
  }
  // Correction factor: the squared grand sum over the integer count of
  // measurements, the square not rounded first.
  const Extended somat(t.somat);
  t.fc = ((somat * somat) / Extended(nuto * t.nex)).to_float();
  t.sqdtot = (Extended(t.soma2t) - Extended(t.fc)).to_float();
  for (std::int32_t j = 1; j <= nuto; ++j) {
    const Extended sum(t.somac[j - 1]);
    t.soma2c = (Extended(t.soma2c) + (sum * sum) / rnex).to_float();
  }
  t.sqdcol = (Extended(t.soma2c) - Extended(t.fc)).to_float();
  t.sqdres = (Extended(t.sqdtot) - Extended(t.sqdcol)).to_float();
  t.varres = (Extended(t.sqdres) / Extended(t.glres)).to_float();
  t.dpres = sqrt(Extended(t.varres)).to_float();
  // dms = q * s_res / sqrt(n): sqrt(n) rounded to single precision first,
  // the product not.
  const float root_n = sqrt(rnex).to_float();
  t.dms = ((Extended(t.qtukey) * Extended(t.dpres)) / Extended(root_n)).to_float();
}

}  // namespace

float continuous_degree(ContinuousTables& t, std::int32_t nuto) {
  analysis_of_variance(t, nuto);
  // Pairs (1,2), (1,3), ..., (n-1,n); a difference equal to dms counts as
  // alike, and a NaN never does.
  t.cont = 0;
  t.zsoma = 0.0f;
  for (std::int32_t j = 1; j < nuto; ++j) {
    for (std::int32_t jk = j + 1; jk <= nuto; ++jk) {
      t.difmed[t.cont++] =
          abs(Extended(t.mediacol[j - 1]) - Extended(t.mediacol[jk - 1])).to_float();
    }
  }
  for (std::int32_t p = 0; p < t.cont; ++p) {
    if (t.difmed[p] <= t.dms) t.zsoma = (Extended(t.zsoma) + Extended(1)).to_float();
  }
  t.num = (Extended(2) * Extended(t.zsoma)).to_float();
  const Extended rnuto(t.rnuto);
  t.den = ((rnuto - Extended(1)) * rnuto).to_float();
  // D = (1 - num/den) * 5, the quotient not rounded first.
  return ((Extended(1) - Extended(t.num) / Extended(t.den)) * Extended(5)).to_float();
}

namespace {

void write_specimens_box(Session& s) {
  write_border(s.out, 54);
  // One character shorter than its borders.
  s.out.write_line(Line().blanks(1).literal("*").blanks(3)
                       .literal("How many specimens of each species analyzed? ").blanks(3)
                       .literal("*"));
  s.out.write_line(Line().text(s.run.bra.view()).asterisks(54));
}

void write_tukey_box(Session& s) {
  write_border(s.out, 54);
  s.out.write_line(Line().blanks(1).literal("*").blanks(1)
                       .literal("Inform the table value of 'q' of the Tukey Test").blanks(4)
                       .literal("*"));
  s.out.write_line(Line().blanks(1).literal("*").blanks(1).literal("Treatments =")
                       .integer(s.run.nuto, 3).blanks(7).literal("-").blanks(7)
                       .literal("Residual df =").integer(s.continuous.glres, 4).blanks(4)
                       .literal("*"));
  write_border(s.out, 54);
}

void write_data_box(Session& s) {
  write_box(s.out, 54, Line().blanks(1).literal("*").blanks(10).literal("ENTER THE DATA OF ")
                           .integer(s.run.nuto, 3).blanks(1).literal("SAMPLES").blanks(9)
                           .literal("*"));
}

// The specimen box comes once for every measurement: its middle line is
// composed in place.
void write_specimen_box(Session& s, std::int32_t i, std::int32_t j) {
  write_border(s.out, 58);
  s.out.write_line(s.out.line().blanks(1).literal("*").literal("  Enter specimen data")
                       .integer(i, 2).literal(" of species ").text(s.run.nomuto[j - 1].view())
                       .blanks(1).literal("*"));
  write_border(s.out, 58);
}

}  // namespace

void run_continuous_analysis(Session& s) {
  ContinuousTables& t = s.continuous;
  const std::int32_t nuto = s.run.nuto;
  s.out.write_empty_line();
  write_specimens_box(s);
  s.in.read_fixed_integer(t.nex, "the number of specimens of each species");
  begin_measurements(t, nuto, t.nex);
  s.out.write_empty_line();
  write_tukey_box(s);
  s.in.read_free_real(t.qtukey, "the table value q of the Tukey test");
  write_empty_lines(s.out, 2);
  write_data_box(s);
  write_empty_lines(s.out, 2);
  for (std::int32_t j = 1; j <= nuto; ++j) {
    for (std::int32_t i = 1; i <= t.nex; ++i) {
      write_specimen_box(s, i, j);
      float& x = (*t.dadox)[j - 1][i - 1];
      s.in.read_free_real(x, "a measurement");
      add_measurement(t, j, x);
      s.out.write_empty_line();
    }
  }
  s.report.d = continuous_degree(t, nuto);
}

}  // namespace taxweight::weighting
