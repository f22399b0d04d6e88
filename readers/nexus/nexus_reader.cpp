// NEXUS matrices through the NEXUS Class Library.
//
// NCL reads the file; the survey before it (nexus_survey.h) guards it and
// mends the text it reads, and the blocks it has read become a Study
// (nexus_study.h). NCL parses with every message of its own silenced; any
// exception it throws becomes a DataFileError with its line.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/nexus_reader.h"

#include <ncl.h>
#include <nxspublicblocks.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "readers/nexus/blocks_to_study.h"
#include "readers/nexus/ncl.h"
#include "readers/nexus/nexus_text.h"
#include "readers/nexus/survey.h"
#include "study/data_file_error.h"
#include "study/file_head.h"

// NCL checks its own state with NCL_ASSERT, and its handler of a failed
// check writes to standard error and ends the program; hostile files reach
// some of those checks. The archive linked has NCL's handler weak
// (datafile/CMakeLists.txt), so this one is the program's: the failed check
// ends the parse with an exception, which read_nexus turns into a
// DataFileError.
namespace {
constexpr const char* kNclCheckFailed = "NCL's internal check failed";
}  // namespace

void ncl_assertion_failed(char const* expr, char const* function, char const* /*file*/,
                          long /*line*/) {
  throw NxsException(std::string(kNclCheckFailed) + " (" + (expr ? expr : "?") + " in " +
                     (function ? function : "?") + ")");
}

namespace taxweight::datafile {
namespace {

// PublicNexusReader that says nothing: no status lines ("storing read
// block"), no notices of skipped blocks and no warnings on either standard
// stream. Warnings NCL takes for almost certainly wrong content still end
// the parse, as NCL's own readers do; milder ones are let through. Only
// TAXA, DATA and CHARACTERS blocks are read: every other block (TREES,
// ASSUMPTIONS, SETS, MESQUITE, PAUP, ...) is skipped to its END unparsed.
// DATATYPE=MIXED is read, after the survey has checked its parts (NCL's
// code fails its own checks on bad ones); symbols added to DNA or PROTEIN
// stay in that datatype.
class QuietReader final : public PublicNexusReader {
 public:
  QuietReader()
      : PublicNexusReader(NEXUS_TAXA_BLOCK_BIT | NEXUS_CHARACTERS_BLOCK_BIT,
                          NxsReader::IGNORE_WARNINGS) {
    SetWarningOutputLevel(NxsReader::SUPPRESS_WARNINGS_LEVEL);
    for (NxsCharactersBlock* block :
         {GetCharactersBlockTemplate(), static_cast<NxsCharactersBlock*>(GetDataBlockTemplate())}) {
      block->SetSupportMixedDatatype(true);
      block->SetConvertAugmentedToMixed(false);
    }
  }
  ~QuietReader() override { DeleteBlocksFromFactories(); }
  QuietReader(const QuietReader&) = delete;
  QuietReader& operator=(const QuietReader&) = delete;

  void statusMessage(const std::string&) const override {}
  void SkippingBlock(NxsString) override {}
  void SkippingDisabledBlock(NxsString) override {}
  void NexusWarn(const std::string& message, NxsWarnLevel level, file_pos pos, long line,
                 long column) override {
    if (level >= PROBABLY_INCORRECT_CONTENT_WARNING) throw NxsException(message, pos, line, column);
  }
};

// The text without a UTF-8 byte-order mark, after checking that it opens
// with #NEXUS.
std::string_view nexus_text(std::string_view content) {
  const FileHead head = sniff_head(content);
  if (head.byte_order_mark) content.remove_prefix(kByteOrderMark.size());
  if (head.nexus) return content;
  if (content.empty()) throw DataFileError(0, "the file is empty");
  const std::size_t at = head.nexus_at - (head.byte_order_mark ? kByteOrderMark.size() : 0);
  throw DataFileError(at >= content.size() ? 0 : line_at(content, at),
                      "not a NEXUS file: it does not start with #NEXUS");
}

// A file whose only matrices are CONTINUOUS: refused at the first one.
void reject_continuous(const NexusSurvey& survey) {
  const auto first =
      std::find_if(survey.blocks.begin(), survey.blocks.end(), [](const SurveyedBlock& block) {
        return block.kind == SurveyedBlock::Kind::characters && !block.skipped;
      });
  if (first == survey.blocks.end() || !first->continuous) return;
  throw DataFileError(
      first->datatype_line,
      "the character block is CONTINUOUS, one value a taxon: the continuous method needs the "
      "measurements of every specimen, so give them as a specimen table, one row per specimen "
      "and a column per measurement: taxweight weigh specimens.csv");
}

// The block that holds NCL's fault at `line`, when it is one that may be
// left out: neither the block weighed, nor a TAXA block before it, nor an
// ASSUMPTIONS or SETS block (kNone when the fault may lie in one of those,
// or in no block).
std::size_t block_to_skip(const NexusSurvey& survey, std::int64_t line) {
  if (survey.weighed == kNone || line <= 0) return kNone;
  std::size_t found = kNone;
  for (std::size_t b = 0; b < survey.blocks.size(); ++b) {
    const SurveyedBlock& block = survey.blocks[b];
    if (block.skipped || line < block.line || line > block.end_line) continue;
    // The sets of an ASSUMPTIONS or SETS block may be the block weighed's.
    const bool needed = b == survey.weighed ||
                        (b < survey.weighed && block.kind == SurveyedBlock::Kind::taxa) ||
                        block.name == "ASSUMPTIONS" || block.name == "SETS";
    if (needed) return kNone;
    found = b;
  }
  return found;
}

// NCL reads the text the survey mended. When it fails in a block that the
// block weighed does not need, that block is left out, with a warning, and
// the text read again.
Study read_checked(std::string_view text, CellTransfer transfer) {
  std::vector<BlockFault> faults;
  for (;;) {
    NexusSurvey survey = survey_nexus(text, faults);
    if (survey.weighed == kNone) reject_continuous(survey);
    QuietReader reader;
    Study study;
    try {
      with_token(survey.text_for_ncl(text), [&](NxsToken& token) {
        reader.Execute(token);
        // NCL has read the mended text: it is freed before the study is made.
        std::string().swap(survey.mended);
        study = study_of(reader, survey, transfer);
      });
      return study;
    } catch (const DataFileError& error) {
      const std::size_t broken = block_to_skip(survey, error.line());
      if (broken == kNone) throw;
      faults.push_back(
          {broken, {error.line(), cannot_be_read(survey.blocks[broken], error.what())}});
    }
  }
}

}  // namespace

Study read_nexus(std::string_view content) { return read_nexus(content, CellTransfer::by_tiles); }

Study read_nexus(std::string_view content, CellTransfer transfer) {
  const std::string_view text = nexus_text(content);
  try {
    return read_checked(text, transfer);
  } catch (const DataFileError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw DataFileError(0, "the NEXUS file is too large to read in the memory there is");
  } catch (const std::exception& error) {
    throw DataFileError(0, "the NEXUS file cannot be read: " + ncl_message(error.what()));
  } catch (...) {  // NCL throws a few classes of its own outside std::exception
    throw DataFileError(0, "the NEXUS file cannot be read: it is not valid NEXUS");
  }
}

}  // namespace taxweight::datafile
