#include "batch/batchmain.h"

#include "batch/anaglyphmaker.h"
#include "batch/batchoptions.h"
#include "batch/batchstatus.h"
#include "batch/folderbatch.h"

#include <cstdio>
#include <unistd.h>

namespace {

int MakeOne(const BatchOptions &options, const AnaglyphSettings &settings) {
  const std::string &out = options.paths[2];
  if (out == "-" && isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr, "tandem-batch: -: the standard output is a terminal; "
                         "send it to a file or a program\n");
    return InfoOf(Outcome::kCannotCreate).batchStatus;
  }
  AnaglyphMaker maker(settings);
  const PairOutcome outcome =
      maker.Make(options.paths[0], options.paths[1], out);
  for (const std::string &warning : outcome.warnings)
    std::fprintf(stderr, "tandem-batch: warning: %s\n", warning.c_str());
  if (outcome.outcome != Outcome::kOk)
    std::fprintf(stderr, "tandem-batch: %s: %s\n", outcome.files.c_str(),
                 outcome.Message().c_str());
  return outcome.Status();
}

} // namespace

int BatchMain(int argc, char **argv) {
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
  return MakeOne(options, settings);
}
