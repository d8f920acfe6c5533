#ifndef BATCH_PAIRREPORT_H
#define BATCH_PAIRREPORT_H

#include "batch/anaglyphmaker.h"
#include "batch/reportstyle.h"

#include <cstdio>
#include <string>
#include <vector>

// The files of a pair as its report names them, and the shift it was given.
struct PairNames {
  // The pair's NAME, with --dir; empty otherwise.
  std::string name;
  PairFiles files;
  std::vector<std::string> outputs;
  int dx = 0;
  int dy = 0;
};

// The pair's outcome as one line of JSON, without the newline: its files,
// its status and error, its warnings, the shift used, every figure of the
// alignment (offset, rotation, scale, keystone, window, crop, the matches
// and the vertical disparity that tell how sure it is), the report's lines
// and the seconds it took. A NAME that is no pair gives its problem alone.
std::string PairJson(const PairOutcome &outcome, const PairNames &names);
std::string ProblemJson(const std::string &name, const std::string &problem);

// Prints `line` on `out` after `prefix`, as the terminal's codeset shows it.
void PrintLine(std::FILE *out, const Reporting &reporting,
               const std::string &prefix, const std::string &line);

#endif
