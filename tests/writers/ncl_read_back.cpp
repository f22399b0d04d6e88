// NEXUS text read by NCL as a program that takes up our weight sets would.
#include "tests/writers/ncl_read_back.h"

#include <ncl.h>
#include <nxspublicblocks.h>

namespace taxweight::test_support {

namespace {

// Every block NCL knows, and nothing written on the standard streams.
class SilentReader final : public PublicNexusReader {
 public:
  SilentReader() : PublicNexusReader(-1, NxsReader::IGNORE_WARNINGS) {
    SetWarningOutputLevel(NxsReader::SUPPRESS_WARNINGS_LEVEL);
  }
  ~SilentReader() override { DeleteBlocksFromFactories(); }
  SilentReader(const SilentReader&) = delete;
  SilentReader& operator=(const SilentReader&) = delete;
  void statusMessage(const std::string&) const override {}
};

// The weights of the default weight set, real or whole.
std::vector<double> default_weights(const NxsTransformationManager& manager) {
  std::vector<double> weights = manager.GetDefaultDoubleWeights();
  if (!weights.empty()) return weights;
  for (const int w : manager.GetDefaultIntWeights()) weights.push_back(w);
  return weights;
}

}  // namespace

std::vector<NclBlock> ncl_read(const std::string& nexus, std::string& error) {
  SilentReader reader;
  std::vector<NclBlock> blocks;
  try {
    reader.ReadStringAsNexusContent(nexus);
  } catch (const NxsException& e) {
    error = e.msg + " (line " + std::to_string(e.line) + ")";
    return blocks;
  }
  for (unsigned i = 0; i < reader.GetNumCharactersBlocks(nullptr); ++i) {
    NxsCharactersBlock* block = reader.GetCharactersBlock(nullptr, i);
    const NxsTransformationManager& manager = block->GetNxsTransformationManagerRef();
    blocks.push_back(
        {block->GetTitle(), manager.GetDefaultWeightSetName(), default_weights(manager)});
  }
  return blocks;
}

}  // namespace taxweight::test_support
