/*
 * Turns the command line into one run and its exit status. The options are parsed and checked
 * first, and a usage error ends the run before any maker is built. They are then copied into the
 * settings, and the action picks a folder run, a split or a single picture. The last two hand
 * their outcome to one reporting function, whose result becomes the exit status.
 */
#include "batch/batchmain.h"

#include "batch/anaglyphmaker.h"
#include "batch/batchoptions.h"
#include "batch/batchstatus.h"
#include "batch/folderbatch.h"
#include "batch/missingoutput.h"
#include "batch/pairreport.h"
#include "batch/terminaltext.h"
#include "batch/writertable.h"

#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

// Returns the usage status, so that a caller can print the problem and leave in one statement.
int UsageError(const std::string &problem) {
  std::fprintf(stderr,
               "tandem-batch: %s\n"
               "Try 'tandem-batch --help' for more information.\n",
               problem.c_str());
  return kBatchUsage;
}

// LEFT RIGHT, or the one STEREO file, from the paths' start.
PairFiles InputsOf(const std::vector<std::string> &paths, std::size_t count) {
  // A lone stereo file goes in the third member, and the two eyes' members stay empty.
  if (count == 1)
    return {{}, {}, paths[0]};
  return {paths[0], paths[1], {}};
}

// Why the settings cannot make the pictures asked for, told before any file
// is read: a method not made for the glasses, or a layout or method that
// the output's writer cannot hold.
std::string SettingsConflict(const BatchOptions &options) {
  // Checked ahead of the actions, because it holds for each of them, even where no picture is
  // written.
  if (std::string refused = WhyNoRows(options.method, options.glasses);
      !refused.empty())
    return refused;
  if (options.action == BatchOptions::Action::kSplit) {
    // The paths after the inputs are the outputs. Each is checked by its own format, since the two
    // eyes may be written in different ones.
    for (std::size_t i = options.InputCount(); i < options.paths.size(); ++i)
      if (const WriterInfo &writer =
              WriterOf(options.FormatFor(options.paths[i]));
          writer.writeFrames)
        return std::string("--split writes each eye as a still picture, "
                           "not as ") +
               writer.name;
    return {};
  }
  // No picture is written here, so there is no writer to ask.
  if (options.action == BatchOptions::Action::kAutoOnly)
    return {};
  // Without --format, --dir writes each pair's own kind, a still picture.
  if (options.action == BatchOptions::Action::kMakeFolder && !options.format &&
      options.layout == StereoLayout::kWiggle)
    return "--layout wiggle with --dir needs --format webp or --format gif";
  // A folder run without a format is checked as TGA; the wiggle layout, which needs a writer of
  // frames, has already been refused above.
  const OutputFormat format =
      options.action == BatchOptions::Action::kMakeFolder
          ? options.format.value_or(OutputFormat::kTga)
          : options.FormatFor(options.paths.back());
  return WhyNotAccepted(WriterOf(format), options.layout, options.method);
}

// Tells what became of one pair: the alignment's report on standard error,
// or on standard output when it is all the run gives, or the whole outcome
// as JSON there; warnings and the failure on standard error.
int Report(const PairOutcome &outcome, const PairNames &names,
           const Reporting &reporting, bool reportIsResult) {
  // With JSON the report's lines are not printed by themselves; the one JSON text on standard
  // output takes their place.
  if (reporting.style == ReportStyle::kJson)
    std::printf("%s\n", PairJson(outcome, names).c_str());
  else
    for (const std::string &line : outcome.report)
      PrintLine(reportIsResult ? stdout : stderr, reporting,
                reportIsResult ? "" : "tandem-batch: ", line);
  // Flushed before anything more goes to standard error, so that the result comes ahead of the
  // warnings when both streams end in the same place.
  std::fflush(stdout);
  for (const std::string &warning : outcome.warnings)
    PrintLine(stderr, reporting, "tandem-batch: warning: ", warning);
  if (outcome.outcome != Outcome::kOk)
    PrintLine(stderr, reporting,
              "tandem-batch: ", outcome.files + ": " + outcome.Message());
  return outcome.Status();
}

// Takes the settings by value, because the format is set here from the output's path.
int MakeOne(const BatchOptions &options, AnaglyphSettings settings,
            const Reporting &reporting) {
  const PairFiles inputs = InputsOf(options.paths, options.InputCount());
  // Handled before the last path is read as an output, since this action names none. The report is
  // the whole result, so it goes to standard output without the program's name.
  if (options.action == BatchOptions::Action::kAutoOnly) {
    AnaglyphMaker maker(settings);
    return Report(maker.Make(inputs, std::string()),
                  {{}, inputs, {}, options.dx, options.dy}, reporting, true);
  }
  const std::string &out = options.paths.back();
  // Only a terminal is refused: with "-" sent to a file or a pipe, the run goes on.
  if (out == "-" && isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr, "tandem-batch: -: the standard output is a terminal; "
                         "send it to a file or a program\n");
    return InfoOf(Outcome::kCannotCreate).batchStatus;
  }
  // Set before the maker is built, since the maker is given the settings only then.
  settings.save.format = options.FormatFor(out);
  AnaglyphMaker maker(settings);
  return Report(maker.Make(inputs, out),
                {{}, inputs, {out}, options.dx, options.dy}, reporting, false);
}

// Writes the two eyes to one file or to two, by the number of outputs given.
int Split(const BatchOptions &options, const AnaglyphSettings &settings,
          const Reporting &reporting) {
  const std::size_t inputs = options.InputCount();
  // The outputs follow the inputs: after two eyes they start at paths[2], after one stereo file at
  // paths[1].
  const std::string &leftOut = options.paths[inputs];
  const PairFiles files = InputsOf(options.paths, inputs);
  if (options.SplitOutputs() == 1) {
    // One file that holds both eyes, lined up as they would be split.
    AnaglyphSettings own = settings;
    // The settings are shared and const, so the format goes into a copy.
    own.save.format = options.FormatFor(leftOut);
    AnaglyphMaker maker(own);
    return Report(maker.Make(files, leftOut),
                  {{}, files, {leftOut}, options.dx, options.dy}, reporting,
                  false);
  }
  // Read only once the single output has been dealt with, as there this index would be past the
  // end of the paths.
  const std::string &rightOut = options.paths[inputs + 1];
  AnaglyphMaker maker(settings);
  return Report(maker.Split(files, leftOut, rightOut),
                {{}, files, {leftOut, rightOut}, options.dx, options.dy},
                reporting, false);
}

// A second eye given where the file to write belongs.
std::string ForgottenOutput(const BatchOptions &options) {
  // Two paths can be a stereo file and its output, or two eyes with the output left out.
  // MissingOutput decides; an empty answer lets the run go on.
  if (options.action == BatchOptions::Action::kMakeOne &&
      options.paths.size() == 2)
    return MissingOutput(options.paths, "OUT");
  if (options.action == BatchOptions::Action::kSplit &&
      options.paths.size() == 3 && options.SplitOutputs() == 2)
    return MissingOutput(options.paths, "RIGHT-OUT");
  return {};
}

} // namespace

static int RunBatch(int argc, char **argv) {
  BatchOptions options;
  if (const std::string problem = options.Parse(argc, argv); !problem.empty())
    return UsageError(problem);
  // Must come before SettingsConflict, which takes the last path for the output and would judge a
  // forgotten one by an eye's name.
  if (const std::string problem = ForgottenOutput(options); !problem.empty())
    return UsageError(problem);
  // Help and version make no picture, so conflicting settings do not keep them from being shown.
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
  // TGA is only a starting value: MakeOne and a split into one file replace it by the format for
  // their output. MakeFolder is also handed the option itself, so it can tell no format from TGA
  // asked for.
  settings.save.format = options.format.value_or(OutputFormat::kTga);
  settings.save.quality = options.quality;
  settings.save.subsampling = options.subsampling;
  const Reporting reporting{options.report, LocaleIsUtf8()};
  settings.save.strip = options.strip;
  settings.save.frames = options.frames;
  settings.save.fps = options.fps;
  settings.save.lossless = options.lossless;
  switch (options.action) {
  case BatchOptions::Action::kHelp:
    std::fputs(BatchUsage().c_str(), stdout);
    return kBatchOk;
  case BatchOptions::Action::kVersion:
    std::fputs(BatchVersion().c_str(), stdout);
    return kBatchOk;
  case BatchOptions::Action::kMakeFolder:
    return MakeFolder(options.paths[0], options.paths[1], settings,
                      {options.jobs, options.rig, options.format,
                       options.verbose, reporting});
  case BatchOptions::Action::kSplit:
    return Split(options, settings, reporting);
  case BatchOptions::Action::kMakeOne:
  case BatchOptions::Action::kAutoOnly:
    // Both actions leave the switch for MakeOne, which tells them apart itself.
    break;
  }
  return MakeOne(options, settings, reporting);
}

int BatchMain(int argc, char **argv) {
  try {
    return RunBatch(argc, argv);
  } catch (const std::bad_alloc &) {
    // Whatever was being written went with the stack; the message itself
    // takes no memory.
    std::fputs("tandem-batch: not enough memory now\n", stderr);
    // Running out of memory ends with the same status as a picture whose size is not supported.
    return InfoOf(Outcome::kSizeNotSupported).batchStatus;
  }
}
