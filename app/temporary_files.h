// The temporary files of a run, removed when a signal ends it: an
// interrupted run leaves every old file as it was and no new one behind.
#pragma once

#include <string>

namespace taxweight::app {

// From now on the signals that end the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGABRT, SIGPOLL, SIGPWR, the real-time signals; not those of a fault of
// the program) first remove the registered temporary files, then end the
// process as they would have (a signal that the parent had ignored stays
// ignored; SIGPIPE is always handled, so that a reader that went away ends
// the run as it ends cat).
void remove_temporary_files_on_signals();

// Creates a file from the mkstemp template `path` ("...XXXXXX", filled in)
// and registers it for removal, with the signals blocked in between.
// Returns the descriptor, or -1 with errno set.
int create_temporary_file(std::string& path);

// Removes the temporary file `path` (unless `keep`: it was renamed into
// place) and forgets it.
void release_temporary_file(const std::string& path, bool keep);

}  // namespace taxweight::app
