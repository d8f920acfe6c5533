/*
 * Compares files by identity, so that different names for one file are caught. The constructor
 * records the inputs and outputs that exist at the start; Refusal then looks up one output, first
 * among the inputs and then among the other pairs' outputs.
 */
#include "batch/runfiles.h"

#include "platform/quotedname.h"

#include <sys/stat.h>

std::optional<RunFiles::Identity>
RunFiles::IdentityOf(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

RunFiles::RunFiles(const std::vector<StereoPair> &pairs,
                   const std::vector<std::string> &outputs)
    : outputs(outputs) {
  // A path that leads to no file, an empty one included, is skipped, so all three can be tried for
  // each pair.
  for (const StereoPair &pair : pairs)
    for (const std::string *path :
         {&pair.leftPath, &pair.rightPath, &pair.stereoPath})
      if (const auto identity = IdentityOf(*path))
        inputs.emplace(*identity, *path);
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (const auto identity = IdentityOf(outputs[i]))
      existing.emplace(*identity, i);
}

PairOutcome RunFiles::Refusal(std::size_t index) const {
  const std::string &output = outputs[index];
  // Asked afresh, as the file may have appeared or gone since the constructor ran.
  const auto identity = IdentityOf(output);
  if (!identity)
    return {};
  std::string shared;
  if (const auto input = inputs.find(*identity); input != inputs.end())
    shared = QuotedName(input->second) + ", a picture this run reads";
  // If outputs 2 and 5 are one file, both stand under its key: asked about 2, the loop passes over
  // 2 and names 5.
  const auto [first, last] = existing.equal_range(*identity);
  for (auto other = first; shared.empty() && other != last; ++other)
    if (other->second != index)
      shared =
          QuotedName(outputs[other->second]) + ", which this run also makes";
  if (shared.empty())
    return {};
  return SaveFailure({Outcome::kCannotCreate, "is the same file as " + shared},
                     output);
}
