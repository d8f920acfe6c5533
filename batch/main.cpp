// tandem-batch: the anaglyphs of Tandem from the command line, with no
// display, made by the same reader, composer and writer as the window.

#include "batch/batchmain.h"
#include "platform/temporaryfiles.h"

#include <csignal>

int main(int argc, char **argv) {
  // Interrupted, the tool takes its half-written files with it.
  RemoveTemporaryFilesOnSignals({SIGINT, SIGTERM, SIGHUP});
  // So does a library that ends the process (libgomp, short of memory).
  RemoveTemporaryFilesAtExit();
  return BatchMain(argc, argv);
}
