// A small writer of SVG documents: elements and attributes, every name a
// constant of the caller, every value and text escaped for XML on the way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writers/output_sink.h"

namespace taxweight::datafile {

// One attribute: a value given as text is escaped when written; a number is
// written with one decimal ("12.5"), as every coordinate of the picture.
struct Attribute {
  Attribute(std::string_view name, std::string value);
  Attribute(std::string_view name, std::string_view value);
  Attribute(std::string_view name, const char* value);
  Attribute(std::string_view name, double value);

  std::string_view name;
  std::string value;
};

using Attributes = std::vector<Attribute>;

// The text of one SVG document, element by element, each on a line of its
// own, inside the root element that document() writes around them.
class SvgWriter {
 public:
  // <name attributes>, closed by the matching end().
  void start(std::string_view name, const Attributes& attributes);
  void end();
  // <name attributes>[<title>tooltip</title>]text</name>, or <name
  // attributes/> when both are empty: a tooltip is a <title> child, as SVG
  // has it.
  void element(std::string_view name, const Attributes& attributes, std::string_view text = {},
               std::string_view tooltip = {});

  // The document to `out`: the XML declaration, then <svg root> around
  // every element written, each one still open closed. The writer is empty
  // after it. The root comes last to be known (the picture's size), so the
  // elements are held until then: a few hundred bytes a species and a
  // character.
  void document(const Attributes& root, OutputSink& out);

 private:
  void open_tag(std::string& out, std::string_view name, const Attributes& attributes);

  std::string body_;
  std::vector<std::string> open_;
};

// `text` escaped for XML, in content and in attribute values alike: markup
// characters as entities; invalid UTF-8 and every C0 control character but
// tab as U+FFFD (XML forbids most of them, and a line break in a name would
// only show as a blank).
std::string xml_text(std::string_view text);

}  // namespace taxweight::datafile
