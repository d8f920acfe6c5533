// tandem-batch: the anaglyphs of Tandem from the command line, with no
// display, made by the same reader, composer and writer as the window.

#include "batch/anaglyphmaker.h"
#include "batch/batchoptions.h"
#include "batch/batchstatus.h"
#include "batch/folderbatch.h"

#include <cstdio>

int main(int argc, char **argv) {
  BatchOptions options;
  if (const std::string problem = options.Parse(argc, argv); !problem.empty()) {
    std::fprintf(stderr, "tandem-batch: %s\n\n%s", problem.c_str(),
                 BatchUsage().c_str());
    return kBatchUsage;
  }
  const AnaglyphSettings settings{options.dx, options.dy, options.brightness,
                                  options.colored};
  switch (options.action) {
  case BatchOptions::Action::kHelp:
    std::fputs(BatchUsage().c_str(), stdout);
    return kBatchOk;
  case BatchOptions::Action::kVersion:
    std::printf("tandem-batch (Lumivex) %s\n", LUMIVEX_VERSION);
    return kBatchOk;
  case BatchOptions::Action::kMakeFolder:
    return MakeFolder(options.paths[0], options.paths[1], settings,
                      options.jobs);
  case BatchOptions::Action::kMakeOne:
    break;
  }
  AnaglyphMaker maker(settings);
  const PairOutcome outcome =
      maker.Make(options.paths[0], options.paths[1], options.paths[2]);
  if (outcome.outcome != Outcome::kOk)
    std::fprintf(stderr, "tandem-batch: %s: %s\n", outcome.files.c_str(),
                 outcome.Message().c_str());
  return outcome.Status();
}
