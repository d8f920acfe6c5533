#include "view/tandemcanvaspane.h"

#include "anaglyph/alignsettings.h"
#include "image/tgafilewriter.h"

int TandemCanvasPane::SaveTGA(const char *path) {
  const TgaFileWriter writer{header, alignSettings.dx, alignSettings.dy,
                             work.bandBytes, work.threads};
  if (const Outcome failed = writer.Write(path, *anaglyphCanvas);
      failed != Outcome::kOk)
    return CodeOf(failed);
  UpdateScrollBars();
  return CodeOf(Outcome::kOk);
}
