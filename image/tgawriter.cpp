#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"
#include "image/tgafilewriter.h"

#include <new>

int TandemCanvasPane::SaveTGA(const char *path) {
  const TgaFileWriter writer{header, alignSettings.dx, alignSettings.dy,
                             work.bandBytes, work.threads};
  Outcome saved = Outcome::kWriteFailed;
  try {
    saved = writer.Write(path, *anaglyphCanvas);
  } catch (const std::bad_alloc &) {
    // Nothing was renamed over the file: its temporary file went with the
    // writer that held it.
  }
  if (saved != Outcome::kOk)
    return CodeOf(saved);
  UpdateScrollBars();
  return CodeOf(Outcome::kOk);
}
