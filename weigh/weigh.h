// The weighing of every character of a study, by the same methods as the
// dialogue, with every statistic a table of weights or a picture shows:
// computed here once, so that the writers only format.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "study/study.h"
#include "weigh/weighed_study.h"

namespace taxweight::datafile {

class WorkerPool;

struct WeighOptions {
  // The table value q of the Tukey test for every continuous character; else
  // the upper `alpha` point of the studentized range for its design.
  std::optional<float> fixed_q;
  double alpha = 0.05;
  // The arithmetic of the measured characters: the method's single
  // precision (the default, which keeps the dialogue's bits), or every step
  // in double precision (--precision double).
  Precision precision = Precision::single_precision;
  // Also the letter groups and the pairs that differ of every weighed
  // continuous character (for --pairs and the picture).
  bool comparisons = false;
  // Threads that may weigh characters at once (--jobs); 1 for one. The
  // result is the same for every number.
  int jobs = 1;
  // Resamples of each measured character (--bootstrap), and for a discrete
  // one the species left out in turn; 0 for none. Resample i of the
  // character at index c of the study draws from stream c of `seed`, so
  // that the result is the same for every number of threads.
  std::int64_t bootstrap = 0;
  std::uint64_t seed = 1;
  // Told of each character weighed (how many so far, out of all), from the
  // thread that weighed it; for a progress line.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Every character of `study`, in its order. Characters that the methods
// cannot weigh are kept, not weighed, with the reason as their first note.
WeighedStudy weigh_study(const Study& study, const WeighOptions& options);

// The same on the threads of `pool`, the run's, in place of options.jobs.
// What a character's weighing throws (std::bad_alloc) is thrown here, once
// no character is being weighed.
WeighedStudy weigh_study(const Study& study, const WeighOptions& options, WorkerPool& pool);

}  // namespace taxweight::datafile
