// From the blocks NCL has read to the study.
#pragma once

#include "readers/nexus/cell_transfer.h"
#include "readers/nexus/survey.h"
#include "study/study.h"

class PublicNexusReader;

namespace taxweight::datafile {

// The study of the block the survey chose to weigh (NexusSurvey::weighed;
// else the first DATA or CHARACTERS block) of those `reader` holds, with
// the taxa of the TAXA block it links to (or its own): each character's
// states as its datatype has them (STANDARD states, or each base or amino
// acid of DNA, RNA and PROTEIN), and the cells that hold none told apart:
// missing, the gap, polymorphic ( ) and uncertain { } cells, an ambiguity
// code of several bases among the latter. The characters of a CONTINUOUS
// part of DATATYPE=MIXED, which the survey found, are unreadable; those
// the file ELIMINATEs are marked. Throws DataFileError when there is no
// character block, or it has no taxa or no matrix.
// The cells leave NCL's rows by tiles (CellTiles, the rows freed as they are
// taken) wherever each fits a byte, else, and always with `by_rows`, row by
// row for each character as NCL gives them: both give the same study.
Study study_of(PublicNexusReader& reader, const NexusSurvey& survey,
               CellTransfer transfer = CellTransfer::by_tiles);

}  // namespace taxweight::datafile
