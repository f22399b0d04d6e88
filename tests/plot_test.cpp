// The SVG of the weights: what it draws for each kind of character, text
// made safe for XML, long names and large studies kept legible.
#include "datafile/plot.h"
#include "datafile/writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taxweight::datafile {
namespace {

// Only D is chosen by a test; the weights and the grade are worked out by the same library
// functions a real study would need, so they agree with D. The flag is set even when D is NaN.
CharacterWeight weighed(std::string name, CharacterKind kind, float d) {
  CharacterWeight c;
  c.name = std::move(name);
  c.kind = kind;
  c.weighed = true;
  c.d = d;
  c.weights = methods::compute_weights(d);
  // The grade is looked up from wd, so the weights have to be computed before this line.
  c.grade = methods::grade_index(c.weights.wd);
  return c;
}

WriteOptions source_named(const std::string& source) {
  WriteOptions options;
  options.source = source;
  return options;
}

// The value of attribute `name` in the text of one element.
std::string attribute(const std::string& element, const std::string& name) {
  // The leading space makes the whole attribute name match: asking for "width" does not stop at
  // "stroke-width". A missing attribute gives an empty string.
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return element.substr(from, element.find('"', from) - from);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character past each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(WeightsSvg, ABarOfLengthDForEachWeighedCharacter) {
  WeighedStudy study;
  study.characters.push_back(weighed("colour", CharacterKind::discrete, 2.5f));
  study.characters.push_back(weighed("length", CharacterKind::continuous, 4.0f));
  // Marked as weighed but with D undefined: it must get a line of text in place of a bar.
  CharacterWeight undefined =
      weighed("pair", CharacterKind::discrete, std::numeric_limits<float>::quiet_NaN());
  study.characters.push_back(undefined);
  // Built without the helper, so it is never marked as weighed; its note must appear as the
  // reason.
  CharacterWeight refused;
  refused.name = "size";
  refused.notes = {"one state only: nothing to separate"};
  study.characters.push_back(refused);
  const std::string svg = weights_svg(study, source_named("bees.csv"));
  // D times 100 pixels, in the colour of the kind; none for NaN or not weighed.
  EXPECT_EQ(count(svg, "<rect class=\"bar\""), 2u);
  EXPECT_NE(svg.find("data-d=\"2.5000\" x=\""), std::string::npos);
  std::vector<std::string> widths, colours;
  for (std::size_t at = svg.find("<rect class=\"bar\""); at != std::string::npos;
       at = svg.find("<rect class=\"bar\"", at + 1)) {
    // Cut at the tag's closing bracket, so that an attribute missing here cannot be picked up from
    // a later element.
    const std::string rect = svg.substr(at, svg.find('>', at) - at);
    widths.push_back(attribute(rect, "width"));
    colours.push_back(attribute(rect, "fill"));
    EXPECT_EQ(attribute(rect, "height"), "14.0") << rect;
  }
  EXPECT_EQ(widths, (std::vector<std::string>{"250.0", "400.0"}));
  EXPECT_EQ(colours, (std::vector<std::string>{std::string(kDiscreteColour),
                                               std::string(kContinuousColour)}));
  EXPECT_NE(svg.find("D not defined (NaN)"), std::string::npos);
  EXPECT_NE(svg.find("not weighed: one state only: nothing to separate"), std::string::npos);
  // The five grade bands, each named.
  EXPECT_EQ(count(svg, "<rect class=\"band\""), 5u);
  EXPECT_NE(svg.find("<title>Moderate  character</title>"), std::string::npos);
  // Nothing from elsewhere.
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  // The bare word also catches xlink:href.
  EXPECT_EQ(svg.find("href"), std::string::npos);
}

TEST(WeightsSvg, TextIsSafeForXml) {
  WeighedStudy study;
  // XML 1.0 does not allow the control character 0x01, and the byte 0xFF never occurs in UTF-8;
  // escaping cannot save either, so each must become U+FFFD, the bytes EF BF BD.
  study.characters.push_back(weighed("<b>&\"x\"\x01\xFF", CharacterKind::discrete, 1.0f));
  const std::string svg = weights_svg(study, source_named("a&b.csv"));
  EXPECT_NE(svg.find("&lt;b&gt;&amp;&quot;x&quot;\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(svg.find("of a&amp;b.csv"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
}

TEST(WeightsSvg, LongNamesAreCutAtAWordWithTheWholeNameInATooltip) {
  WeighedStudy study;
  // "colour of the hind wing of the worker" has 37 characters; " in" would make 40, over the 39
  // left beside the ellipsis, so the cut falls after "worker".
  const std::string name = "colour of the hind wing of the worker in the dry season of the year";
  study.characters.push_back(weighed(name, CharacterKind::discrete, 1.0f));
  const std::string svg = weights_svg(study, source_named("bees.csv"));
  // At most 40 characters, the ellipsis included: the words that fit in 39.
  EXPECT_NE(
      svg.find("<title>" + name + "</title>colour of the hind wing of the worker\xE2\x80\xA6"),
      std::string::npos)
      << svg;
}

TEST(WeightsSvg, AThousandCharactersMakeATallerPicture) {
  WeighedStudy study;
  for (int i = 0; i < 1000; ++i) {
    // D runs through 0 to 5, so 167 of the thousand have D = 0; the count below expects a bar
    // element for those as well.
    study.characters.push_back(weighed("character " + std::to_string(i), CharacterKind::discrete,
                                       static_cast<float>(i % 6)));
  }
  const std::string svg = weights_svg(study, source_named("many.nex"));
  EXPECT_EQ(count(svg, "<rect class=\"bar\""), 1000u);
  const std::string root = svg.substr(svg.find("<svg "), svg.find('>', svg.find("<svg ")));
  // A lower bound, one row for each character. If the height were missing, std::stod would throw
  // on the empty string and the test would fail.
  EXPECT_GE(std::stod(attribute(root, "height")), 1000 * ChartLayout::kRow);
}

}  // namespace
}  // namespace taxweight::datafile
