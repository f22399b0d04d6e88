// From the blocks NCL has read to the study.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/blocks_to_study.h"

#include <ncl.h>
#include <nxspublicblocks.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "readers/nexus/exclusions.h"
#include "readers/nexus/nexus_text.h"
#include "study/data_file_error.h"

namespace taxweight::datafile {
namespace {

constexpr const char* kContinuousPart =
    "a CONTINUOUS character of DATATYPE=MIXED, one value a taxon: the continuous method needs "
    "the measurements of every specimen, as a specimen table gives them";

// True when NCL's label is a real one: it gives a blank for none.
bool has_label(const std::string& label) {
  return label.find_first_not_of(' ') != std::string::npos;
}

// The state of one cell, as an index into the mapper's states, or why it
// has none. NCL codes its fundamental states 0 .. n - 1, missing and the
// gap below them, and each set of states above them: ( ) polymorphic,
// { } and the ambiguity codes uncertain; an equate or set that names one
// state is that state.
std::int32_t state_of_cell(const NxsDiscreteDatatypeMapper& mapper, NxsDiscreteStateCell code,
                           std::int32_t states) {
  if (code >= 0 && code < states) return code;
  if (code == NXS_GAP_STATE_CODE) return DiscreteData::kGap;
  if (code < 0) return DiscreteData::kMissing;
  const std::set<NxsDiscreteStateCell>& set = mapper.GetStateSetForCode(code);
  if (set.size() == 1) {
    const NxsDiscreteStateCell only = *set.begin();
    if (only >= 0 && only < states) return only;
    return only == NXS_GAP_STATE_CODE ? DiscreteData::kGap : DiscreteData::kMissing;
  }
  return mapper.IsPolymorphic(code) ? DiscreteData::kPolymorphic : DiscreteData::kUncertain;
}

std::string state_name(const NxsCharactersBlock& block, const NxsDiscreteDatatypeMapper& mapper,
                       unsigned character, std::int32_t state) {
  const std::string label = block.GetStateLabel(character, static_cast<unsigned>(state));
  if (has_label(label)) return label;
  const std::string symbols = mapper.GetSymbols();
  const auto at = static_cast<std::size_t>(state);
  return at < symbols.size() ? std::string(1, symbols[at]) : std::to_string(state);
}

// Only the states observed, in symbol order, renumbered: `cells` holds
// NCL's state indices (or why a cell has none) and becomes the character's.
void observed_states(const NxsCharactersBlock& block, const NxsDiscreteDatatypeMapper& mapper,
                     unsigned character, std::vector<std::int32_t> cells, Character& result) {
  const auto states = static_cast<std::int32_t>(mapper.GetNumStates());
  std::vector<std::int32_t> renumbered(static_cast<std::size_t>(states), DiscreteData::kMissing);
  for (const std::int32_t cell : cells) {
    if (DiscreteData::coded(cell)) renumbered[static_cast<std::size_t>(cell)] = 0;
  }
  for (std::int32_t state = 0; state < states; ++state) {
    auto& index = renumbered[static_cast<std::size_t>(state)];
    if (index == DiscreteData::kMissing) continue;
    index = static_cast<std::int32_t>(result.discrete.states.size());
    result.discrete.states.push_back(state_name(block, mapper, character, state));
  }
  for (std::int32_t& cell : cells) {
    if (DiscreteData::coded(cell)) cell = renumbered[static_cast<std::size_t>(cell)];
  }
  result.discrete.state_of = std::move(cells);
}

// The cells of NCL's rows, one byte each once NCL's codes are states (or
// why a cell has none), moved out of its rows a tile at a time: each tile
// holds up to kTileTaxa taxa of up to kTileCharacters characters, character
// by character. Once the tiles of some taxa are made, their rows of NCL are
// freed, and once the characters of a tile are in the study, the tile is:
// so NCL's matrix of ints, the tiles and the study's columns never all
// stand at once.
class CellTiles {
 public:
  static constexpr std::size_t kTileTaxa = 64;
  static constexpr std::size_t kTileCharacters = 1024;

  // Empty (not taken) unless NCL has a row for each taxon, a datatype
  // mapper for each discrete character and at most 127 states in each:
  // then the rows read one by one (read_states) are the general way.
  static CellTiles taken_from(const NxsCharactersBlock& block, std::size_t species,
                              const std::vector<bool>* continuous) {
    CellTiles tiles;
    const NxsDiscreteStateMatrix& matrix = block.GetRawDiscreteMatrixRef();
    const std::size_t characters = block.GetNChar();
    if (matrix.size() < species) return tiles;
    std::vector<const NxsDiscreteDatatypeMapper*> mappers(characters, nullptr);
    for (std::size_t c = 0; c < characters; ++c) {
      if (continuous != nullptr && c < continuous->size() && (*continuous)[c]) continue;
      mappers[c] = block.GetDatatypeMapperForChar(static_cast<unsigned>(c));
      if (mappers[c] == nullptr || mappers[c]->GetNumStates() > 127) return tiles;
    }
    tiles.species_ = species;
    tiles.characters_ = characters;
    tiles.taxon_tiles_ = (species + kTileTaxa - 1) / kTileTaxa;
    tiles.tiles_.resize(tiles.taxon_tiles_ *
                        ((characters + kTileCharacters - 1) / kTileCharacters));
    // The block is the reader's, not const: its rows are emptied as they are
    // taken, and nothing reads them after the study is made.
    auto& rows = const_cast<NxsDiscreteStateMatrix&>(matrix);
    std::vector<const NxsDiscreteStateRow*> tile_rows;
    for (std::size_t first = 0; first < species; first += kTileTaxa) {
      const std::size_t taxa = std::min(kTileTaxa, species - first);
      tile_rows.clear();
      for (std::size_t t = 0; t < taxa; ++t) tile_rows.push_back(&rows[first + t]);
      for (std::size_t from = 0; from < characters; from += kTileCharacters) {
        const std::size_t width = std::min(kTileCharacters, characters - from);
        std::vector<std::int8_t>& tile = tiles.tiles_[tiles.tile_index(from, first)];
        tile.resize(width * taxa);
        for (std::size_t c = 0; c < width; ++c) {
          const NxsDiscreteDatatypeMapper* mapper = mappers[from + c];
          if (mapper == nullptr) continue;  // a CONTINUOUS part: no cells
          const auto states = static_cast<std::int32_t>(mapper->GetNumStates());
          for (std::size_t t = 0; t < taxa; ++t) {
            const NxsDiscreteStateRow& row = *tile_rows[t];
            tile[c * taxa + t] = static_cast<std::int8_t>(
                from + c < row.size() ? state_of_cell(*mapper, row[from + c], states)
                                      : DiscreteData::kMissing);
          }
        }
      }
      for (std::size_t t = 0; t < taxa; ++t) NxsDiscreteStateRow().swap(rows[first + t]);
    }
    tiles.taken_ = true;
    return tiles;
  }

  bool taken() const { return taken_; }

  // The cells of `character`, a taxon each.
  std::vector<std::int32_t> column(std::size_t character) const {
    std::vector<std::int32_t> cells(species_);
    const std::size_t from = character - character % kTileCharacters;
    const std::size_t c = character - from;
    for (std::size_t first = 0; first < species_; first += kTileTaxa) {
      const std::size_t taxa = std::min(kTileTaxa, species_ - first);
      const std::vector<std::int8_t>& tile = tiles_[tile_index(from, first)];
      for (std::size_t t = 0; t < taxa; ++t) cells[first + t] = tile[c * taxa + t];
    }
    return cells;
  }

  // Frees the tiles of `character` once it is the last of theirs.
  void done_with(std::size_t character) {
    if ((character + 1) % kTileCharacters != 0 && character + 1 != characters_) return;
    const std::size_t from = character - character % kTileCharacters;
    for (std::size_t first = 0; first < species_; first += kTileTaxa)
      std::vector<std::int8_t>().swap(tiles_[tile_index(from, first)]);
  }

 private:
  std::size_t tile_index(std::size_t character, std::size_t taxon) const {
    return character / kTileCharacters * taxon_tiles_ + taxon / kTileTaxa;
  }

  bool taken_ = false;
  std::size_t species_ = 0, characters_ = 0, taxon_tiles_ = 0;
  std::vector<std::vector<std::int8_t>> tiles_;
};

// The cells as NCL's state indices, from its rows (or from the tiles taken
// of them), then the states observed.
void read_states(const NxsCharactersBlock& block, unsigned character, std::size_t species,
                 const CellTiles& tiles, Character& result) {
  const NxsDiscreteDatatypeMapper* mapper = block.GetDatatypeMapperForChar(character);
  if (mapper == nullptr) throw DataFileError(0, "NCL gave no states for " + result.name);
  if (tiles.taken()) {
    observed_states(block, *mapper, character, tiles.column(character), result);
    return;
  }
  const auto states = static_cast<std::int32_t>(mapper->GetNumStates());
  std::vector<std::int32_t> cells(species, DiscreteData::kMissing);
  for (std::size_t taxon = 0; taxon < species; ++taxon) {
    const NxsDiscreteStateRow& row = block.GetDiscreteMatrixRow(static_cast<unsigned>(taxon));
    if (character >= row.size()) continue;  // a taxon without a row
    cells[taxon] = state_of_cell(*mapper, row[character], states);
  }
  observed_states(block, *mapper, character, std::move(cells), result);
}

Character character_of(const NxsCharactersBlock& block, unsigned character, std::size_t species,
                       bool continuous_part, const CellTiles& tiles) {
  Character result;
  const std::string label = block.GetCharLabel(character);
  result.name = has_label(label) ? label : "char " + std::to_string(character + 1);
  result.eliminated = block.IsEliminated(character);
  if (!continuous_part) {
    read_states(block, character, species, tiles, result);
    return result;
  }
  result.kind = CharacterKind::continuous;
  result.unreadable = kContinuousPart;
  result.continuous.start.assign(species + 1, 0);
  return result;
}

std::string block_name(const NxsCharactersBlock& block) {
  if (!block.IsAutoGeneratedTitle()) return "\"" + plain_text(block.GetTitle()) + "\"";
  return "the " + std::string(block.GetID()) + " block";
}

// "the first", "the second", ..., "block 11".
std::string ordinal(unsigned index) {
  static constexpr const char* kOrdinals[] = {"first", "second",  "third",  "fourth", "fifth",
                                              "sixth", "seventh", "eighth", "ninth",  "tenth"};
  if (index < std::size(kOrdinals)) return std::string("the ") + kOrdinals[index];
  return "block " + std::to_string(index + 1);
}

}  // namespace

Study study_of(PublicNexusReader& reader, const NexusSurvey& survey, CellTransfer transfer) {
  const unsigned blocks = reader.GetNumCharactersBlocks(nullptr);
  if (blocks == 0)
    throw DataFileError(0, "the NEXUS file has no DATA or CHARACTERS block: no character to weigh");
  // The block weighed among those NCL read: the survey's, or else the first.
  const auto read_by_ncl = [&](std::size_t b) {
    return survey.blocks[b].kind == SurveyedBlock::Kind::characters && !survey.blocks[b].skipped;
  };
  std::size_t weighed = survey.weighed;
  for (std::size_t b = 0; weighed == kNone && b < survey.blocks.size(); ++b) {
    if (read_by_ncl(b)) weighed = b;
  }
  unsigned index = 0;
  for (std::size_t b = 0; weighed != kNone && b < weighed; ++b) index += read_by_ncl(b) ? 1u : 0u;
  const std::int64_t line = weighed != kNone ? survey.blocks[weighed].line : 0;
  const std::vector<bool>* continuous =
      weighed != kNone ? &survey.blocks[weighed].continuous_part : nullptr;
  if (index >= blocks) throw DataFileError(line, "NCL did not read the character block");
  NxsCharactersBlock& block = *reader.GetCharactersBlock(nullptr, index);
  const NxsTaxaBlockAPI* taxa = block.GetTaxaBlockPtr(nullptr);
  const unsigned species = taxa == nullptr ? 0 : taxa->GetNTax();
  if (species == 0) throw DataFileError(line, "the character block has no taxa");
  if (block.GetNChar() == 0 || block.GetNumMatrixRows() == 0) {
    throw DataFileError(line, "the character block has no characters (no MATRIX)");
  }

  Study study;
  study.species.reserve(species);
  for (unsigned taxon = 0; taxon < species; ++taxon)
    study.species.push_back(taxa->GetTaxonLabel(taxon));
  study.characters.reserve(block.GetNChar());
  CellTiles tiles = transfer == CellTransfer::by_tiles
                        ? CellTiles::taken_from(block, study.species.size(), continuous)
                        : CellTiles();
  for (unsigned character = 0; character < block.GetNChar(); ++character) {
    const bool continuous_part =
        continuous != nullptr && character < continuous->size() && (*continuous)[character];
    study.characters.push_back(
        character_of(block, character, study.species.size(), continuous_part, tiles));
    if (tiles.taken()) tiles.done_with(character);
  }
  if (blocks > 1) {
    study.notes.push_back(std::to_string(blocks) + " character blocks: only " + ordinal(index) +
                          " (" + block_name(block) + ") is weighed");
  }
  // A WTSET of the weights names the block by its title; NCL names an
  // untitled one too ("Untitled DATA Block 1"), which matters once there are
  // several.
  if (!block.IsAutoGeneratedTitle() || blocks > 1) study.block_title = block.GetTitle();
  study.character_blocks = static_cast<std::int32_t>(blocks);
  study.default_weight_set = survey.default_weight_set;
  study.warnings = survey.warnings;
  mark_excluded(*reader.GetCharactersBlock(nullptr, index), blocks, survey, study);
  return study;
}

}  // namespace taxweight::datafile
