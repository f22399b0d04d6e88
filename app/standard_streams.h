// Descriptors 0, 1 and 2 as the process found them.
#pragma once

namespace taxweight::app {

// A standard descriptor that the parent left closed is opened on /dev/null
// the wrong way round (standard output read-only, standard input
// write-only): writes and reads on it fail as on a closed descriptor, and
// no file opened later can take its number and receive the table.
void occupy_closed_standard_descriptors();

}  // namespace taxweight::app
