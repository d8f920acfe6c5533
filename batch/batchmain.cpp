#include "batch/batchmain.h"

#include "batch/anaglyphmaker.h"
#include "batch/batchoptions.h"
#include "batch/batchstatus.h"
#include "batch/folderbatch.h"
#include "batch/writertable.h"

#include <cstdio>
#include <unistd.h>

namespace {

// LEFT RIGHT, or the one STEREO file, from the paths' start.
PairFiles InputsOf(const std::vector<std::string> &paths, std::size_t count) {
  if (count == 1)
    return {{}, {}, paths[0]};
  return {paths[0], paths[1], {}};
}

// Why the settings cannot make the pictures asked for, told before any file
// is read: a method not made for the glasses, or a layout or method that
// the output's writer cannot hold.
std::string SettingsConflict(const BatchOptions &options) {
  if (std::string refused = WhyNoRows(options.method, options.glasses);
      !refused.empty())
    return refused;
  if (options.action == BatchOptions::Action::kSplit || options.autoOnly)
    return {};
  const OutputFormat format =
      options.action == BatchOptions::Action::kMakeFolder
          ? options.format.value_or(OutputFormat::kTga)
          : options.FormatFor(options.paths.back());
  return WhyNotAccepted(WriterOf(format), options.layout, options.method);
}

int UsageError(const std::string &problem) {
  std::fprintf(stderr, "tandem-batch: %s\n\n%s", problem.c_str(),
               BatchUsage().c_str());
  return kBatchUsage;
}

int Report(const PairOutcome &outcome) {
  for (const std::string &line : outcome.report)
    std::fprintf(stderr, "%s\n", line.c_str());
  for (const std::string &warning : outcome.warnings)
    std::fprintf(stderr, "tandem-batch: warning: %s\n", warning.c_str());
  if (outcome.outcome != Outcome::kOk)
    std::fprintf(stderr, "tandem-batch: %s: %s\n", outcome.files.c_str(),
                 outcome.Message().c_str());
  return outcome.Status();
}

int MakeOne(const BatchOptions &options, AnaglyphSettings settings) {
  if (options.autoOnly) {
    AnaglyphMaker maker(settings);
    return Report(maker.Make(InputsOf(options.paths, options.paths.size()),
                             std::string()));
  }
  const std::string &out = options.paths.back();
  if (out == "-" && isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr, "tandem-batch: -: the standard output is a terminal; "
                         "send it to a file or a program\n");
    return InfoOf(Outcome::kCannotCreate).batchStatus;
  }
  settings.save.format = options.FormatFor(out);
  AnaglyphMaker maker(settings);
  return Report(
      maker.Make(InputsOf(options.paths, options.paths.size() - 1), out));
}

int Split(const BatchOptions &options, const AnaglyphSettings &settings) {
  const std::size_t outputs = options.paths.size() - 2;
  AnaglyphMaker maker(settings);
  return Report(maker.Split(InputsOf(options.paths, outputs),
                            options.paths[outputs],
                            options.paths[outputs + 1]));
}

} // namespace

int BatchMain(int argc, char **argv) {
  BatchOptions options;
  if (const std::string problem = options.Parse(argc, argv); !problem.empty())
    return UsageError(problem);
  if (options.action != BatchOptions::Action::kHelp &&
      options.action != BatchOptions::Action::kVersion)
    if (const std::string conflict = SettingsConflict(options);
        !conflict.empty())
      return UsageError(conflict);
  AnaglyphSettings settings;
  settings.dx = options.dx;
  settings.dy = options.dy;
  settings.brightness = options.brightness;
  settings.method = options.method;
  settings.glasses = options.glasses;
  settings.layout = options.layout;
  settings.swap = options.swap;
  settings.autoAlign = options.autoAlign;
  settings.autoOnly = options.autoOnly;
  settings.window = options.window;
  settings.jpsOrder =
      options.jpsParallel ? JpsOrder::kParallel : JpsOrder::kCrossEyed;
  settings.save.format = options.format.value_or(OutputFormat::kTga);
  settings.save.quality = options.quality;
  settings.save.subsampling = options.subsampling;
  switch (options.action) {
  case BatchOptions::Action::kHelp:
    std::fputs(BatchUsage().c_str(), stdout);
    return kBatchOk;
  case BatchOptions::Action::kVersion:
    std::printf("tandem-batch (Lumivex) %s\n", LUMIVEX_VERSION);
    return kBatchOk;
  case BatchOptions::Action::kMakeFolder:
    return MakeFolder(options.paths[0], options.paths[1], settings,
                      options.jobs, options.rig);
  case BatchOptions::Action::kSplit:
    return Split(options, settings);
  case BatchOptions::Action::kMakeOne:
    break;
  }
  return MakeOne(options, settings);
}
