/*
 * Turns the outcome of a pair into one line of JSON, and prints lines in the terminal's character
 * set. The helpers each write into the JsonWriter they are given, so the order of calls is the
 * order of the keys, and each Begin must meet its End. Values that do not apply are mostly written
 * as null, so that a reader finds the same keys from pair to pair; the exceptions are "name" and
 * "warp", which are then left out.
 */
#include "batch/pairreport.h"

#include "batch/jsonwriter.h"
#include "batch/terminaltext.h"

namespace {

// An empty path means the pair has no such file, and is written as null rather than "".
void PathOrNull(JsonWriter &json, const char *key, const std::string &path) {
  json.Key(key);
  if (path.empty())
    json.Null();
  else
    json.String(path);
}

void Strings(JsonWriter &json, const char *key,
             const std::vector<std::string> &lines) {
  json.Key(key).BeginArray();
  for (const std::string &line : lines)
    json.String(line);
  json.EndArray();
}

const char *ModeName(AutoAlignMode mode) {
  switch (mode) {
  case AutoAlignMode::kKeystone:
    return "keystone";
  case AutoAlignMode::kVertical:
    return "vertical";
  case AutoAlignMode::kFull:
    // Leaves the switch for the return below, which also serves a value outside the enum, so that
    // the function always returns a name.
    break;
  }
  return "full";
}

// Writes a whole object as a value, so the caller must have written its key just before. `found`
// is what was measured and `applied` what was done with it; the two may differ, and both are
// reported.
void Alignment(JsonWriter &json, const AlignmentFacts &facts) {
  const PairAlignment &found = facts.found;
  const AppliedAlignment &applied = facts.applied;
  json.BeginObject();
  json.Key("mode").String(ModeName(facts.mode));
  json.Key("rig").Bool(facts.rig);
  // May be false although the object is there: an alignment that was tried and failed is reported
  // with its reason under "failure".
  json.Key("aligned").Bool(found.found);
  json.Key("failure");
  if (found.found)
    json.Null();
  else
    json.String(AlignmentFailureText(found.failure));
  json.Key("width").Integer(facts.width);
  json.Key("height").Integer(facts.height);
  json.Key("dialog_dx").Integer(applied.dx);
  // The sign is turned here, so an applied dy of 3 reads -3, while the pair's own "dy" in PairJson
  // stays 3. Widening comes first, so that even -2147483648 can be negated.
  json.Key("dialog_dy").Integer(-std::int64_t{applied.dy});
  json.Key("vertical_offset").Number(found.verticalOffset);
  json.Key("rotation_degrees").Number(found.rotationDegrees);
  json.Key("scale").Number(found.scale);
  json.Key("keystone").BeginObject();
  json.Key("per_xy").Number(found.model.perXY);
  json.Key("per_yy").Number(found.model.perYY);
  json.EndObject();
  json.Key("window_shift").Integer(found.horizontalShift);
  json.Key("warped").Bool(applied.warpLeft);
  // Without a warp the "warp" key is missing altogether, so readers should look at "warped" first;
  // "crop" below is null instead.
  if (applied.warpLeft) {
    json.Key("warp").BeginObject();
    json.Key("rotation_degrees").Number(applied.warp.rotationDegrees);
    json.Key("scale").Number(applied.warp.scale);
    json.Key("shift_down").Number(applied.warp.shiftDown);
    json.Key("per_xy").Number(applied.warp.perXY);
    json.Key("per_yy").Number(applied.warp.perYY);
    json.EndObject();
  }
  json.Key("crop");
  if (applied.crop) {
    json.BeginObject();
    json.Key("x").Integer(applied.crop->x);
    json.Key("y").Integer(applied.crop->y);
    json.Key("width").Integer(applied.crop->width);
    json.Key("height").Integer(applied.crop->height);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("confidence").BeginObject();
  json.Key("matches_used").Integer(found.matchesUsed);
  json.Key("matches_tried").Integer(found.matchesTried);
  json.Key("residual_px").Number(found.residual);
  json.Key("residual_before_px").Number(found.residualBefore);
  json.Key("reduced").Bool(found.reduced);
  json.EndObject();
  json.EndObject();
}

} // namespace

std::string PairJson(const PairOutcome &outcome, const PairNames &names) {
  JsonWriter json;
  json.BeginObject();
  if (!names.name.empty())
    json.Key("name").String(names.name);
  PathOrNull(json, "left", names.files.left);
  PathOrNull(json, "right", names.files.right);
  PathOrNull(json, "stereo", names.files.stereo);
  Strings(json, "outputs", names.outputs);
  const bool ok = outcome.outcome == Outcome::kOk;
  json.Key("ok").Bool(ok);
  json.Key("status").Integer(outcome.Status());
  json.Key("error");
  if (ok)
    json.Null();
  else
    json.String(outcome.files + ": " + outcome.Message());
  Strings(json, "warnings", outcome.warnings);
  const bool aligned = outcome.alignment.has_value();
  // Once an alignment was tried, its applied shift takes the place of the one in `names`, even
  // where no alignment was found.
  json.Key("dx").Integer(aligned ? outcome.alignment->applied.dx : names.dx);
  json.Key("dy").Integer(aligned ? outcome.alignment->applied.dy : names.dy);
  json.Key("alignment");
  if (aligned)
    Alignment(json, *outcome.alignment);
  else
    json.Null();
  Strings(json, "report", outcome.report);
  json.Key("seconds").BeginObject();
  // Null, not 0, when no alignment was tried, so that it cannot be taken for a very quick one.
  json.Key("align");
  if (aligned)
    json.Number(outcome.alignSeconds);
  else
    json.Null();
  json.Key("total").Number(outcome.seconds);
  json.EndObject();
  json.EndObject();
  return json.Text();
}

// A shorter object than PairJson's, with just these four keys. Its null status sets it apart from
// a pair that ran and failed, which has a number there.
std::string ProblemJson(const std::string &name, const std::string &problem) {
  JsonWriter json;
  json.BeginObject();
  json.Key("name").String(name);
  json.Key("ok").Bool(false);
  json.Key("status").Null();
  json.Key("error").String(problem);
  json.EndObject();
  return json.Text();
}

void PrintLine(std::FILE *out, const Reporting &reporting,
               const std::string &prefix, const std::string &line) {
  // Prefix and line are converted together, so both come out in the same character set.
  const std::string shown = InCodeset(prefix + line, reporting.utf8);
  // The text is passed as an argument, not as the format, so a percent sign in a file name is
  // printed as it is.
  std::fprintf(out, "%s\n", shown.c_str());
}
