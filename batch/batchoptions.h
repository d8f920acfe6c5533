#ifndef BATCH_BATCHOPTIONS_H
#define BATCH_BATCHOPTIONS_H

#include <string>
#include <string_view>
#include <vector>

class ArgumentList;

// What the command line asks for.
struct BatchOptions {
  enum class Action { kMakeOne, kMakeFolder, kHelp, kVersion };

  Action action = Action::kMakeOne;
  int dx = 0;
  int dy = 0;
  int brightness = 0;
  bool colored = false;
  // 0: one per core.
  int jobs = 0;
  // LEFT RIGHT OUT, or IN OUTDIR with --dir.
  std::vector<std::string> paths;

  // Empty when the arguments are sound; otherwise what is wrong with them.
  std::string Parse(int argc, char **argv);

private:
  // Takes the option the list stands on, with its values.
  std::string ParseOption(ArgumentList &arguments);
  std::string ParsePoints(ArgumentList &arguments);
  std::string CheckPaths() const;

  bool folder = false;
  bool shifted = false;
  bool byPoints = false;
};

// The --help text.
std::string BatchUsage();

#endif
