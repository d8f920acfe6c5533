#ifndef BATCH_FOLDERBATCH_H
#define BATCH_FOLDERBATCH_H

#include "batch/anaglyphmaker.h"

#include <string>

// Makes OUTDIR/NAME_3D.EXT (EXT of the settings' format) for every stereo
// pair of a folder on a pool of threads, at most `jobs` at once (0: one per
// core) and no more than the free memory holds. One pair's failure does not
// stop the others; the summary on standard error names each. The result is a
// BatchStatus. With `rig`, every pair is matched first and one correction,
// fitted to all of them, is applied to each.
int MakeFolder(const std::string &inFolder, const std::string &outFolder,
               const AnaglyphSettings &settings, int jobs, bool rig = false);

#endif
