// The EXSET in force of a NEXUS file, which leaves characters out of the
// analysis as ELIMINATE does.
#pragma once

#include "readers/nexus/survey.h"
#include "study/study.h"

class NxsCharactersBlock;

namespace taxweight::datafile {

// Marks the characters of `study`, read from `block` (one of `blocks`
// character blocks NCL read), that the EXSET in force for it leaves out:
// the EXSET * that names it (by (CHARACTERS = title), by the LINK of its
// ASSUMPTIONS or SETS block, or by naming none when it is the only block),
// the last one if there are several; without a *, its only EXSET, with a
// warning. Its set is read as NCL reads a set of characters (numbers,
// ranges, ".", labels, ALL and the CHARSETs before it), or as a VECTOR.
// Several EXSETs and none marked *, or one that names no block when there
// are several, are not applied, with a warning that says how to choose.
// Throws DataFileError at the EXSET's line when its set cannot be read.
void mark_excluded(NxsCharactersBlock& block, unsigned blocks, const NexusSurvey& survey,
                   Study& study);

}  // namespace taxweight::datafile
