#ifndef BATCH_FOLDERBATCH_H
#define BATCH_FOLDERBATCH_H

#include "batch/anaglyphmaker.h"
#include "batch/outputformat.h"
#include "batch/reportstyle.h"

#include <optional>
#include <string>

// How a folder's pairs are made, beyond each anaglyph's settings.
struct FolderRun {
  // At most this many pairs at once; 0: one per core.
  int jobs = 0;
  // Every pair matched first, and one correction fitted to all of them.
  bool rig = false;
  // The format of every anaglyph; without it, each pair's own kind.
  std::optional<OutputFormat> format;
  // The entries passed over are named in the summary.
  bool verbose = false;
  Reporting reporting;
};

// Makes OUTDIR/NAME_3D.EXT for every stereo pair of a folder on a pool of
// threads, at most `jobs` at once and no more than the free memory holds,
// EXT that of the run's format or, by default, of the pair's own kind (JPEG
// for JPEG, MPO and JPS files, PNG for PNG, TGA for TGA; PNG for a pair of
// two kinds). One pair's failure does not stop the others; the summary on
// standard error counts the pairs made, those not aligned, those that
// failed and the entries passed over, and names each failure. The result is
// a BatchStatus, or the status of an OUTDIR that cannot be made.
int MakeFolder(const std::string &inFolder, const std::string &outFolder,
               const AnaglyphSettings &settings, const FolderRun &run);

#endif
