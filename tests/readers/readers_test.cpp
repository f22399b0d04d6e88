// The table of readers: which reader the head of a file chooses, and the
// files that are no table as text.
#include <gtest/gtest.h>

#include <string>

#include "readers/readers.h"
#include "study/data_file_error.h"

namespace taxweight::datafile {
namespace {

std::string chosen(const std::string& bytes) {
  MemorySource source(bytes);
  DataInput input(source, "data");
  return std::string(choose_reader(input).name);
}

TEST(Readers, TheHeadChoosesTheReader) {
  EXPECT_EQ(chosen("#NEXUS\nbegin data;"), "NEXUS matrix");
  EXPECT_EQ(chosen("\xEF\xBB\xBF \r\n#nexus"), "NEXUS matrix");  // mark and blanks before it
  EXPECT_EQ(chosen("species,wing\nApis,1\n"), "specimen table");
  EXPECT_EQ(chosen(""), "specimen table");  // the table reader says what is wrong
  EXPECT_EQ(chosen(std::string("PK\x03\x04", 4) + "[Content_Types].xml"), "spreadsheet workbook");
}

TEST(Readers, AWorkbookIsNamedWithHowToSaveItAsATable) {
  const std::string mend =
      ", not a table as text: save the sheet from the spreadsheet as "
      "\"CSV UTF-8\" and weigh that file";
  const std::string zip("PK\x03\x04\x14\0\0\0", 8);
  const struct {
    std::string bytes, message;
  } cases[] = {
      {zip + "[Content_Types].xml",
       "the file is an Excel workbook (.xlsx) or another ZIP archive" + mend},
      {zip + std::string(22, '\0') + "mimetypeapplication/vnd.oasis.opendocument.spreadsheet",
       "the file is an OpenDocument spreadsheet (.ods)" + mend},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10),
       "the file is an Excel workbook of the old format (.xls)" + mend},
  };
  for (const auto& c : cases) {
    MemorySource source(c.bytes);
    DataInput input(source, "data");
    const Reader& reader = choose_reader(input);
    try {
      WorkerPool pool(0);
      reader.read(input, TableOptions{}, pool);
      ADD_FAILURE() << "read: " << c.message;
    } catch (const DataFileError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace taxweight::datafile
