// tandem-batch: the anaglyphs of Tandem from the command line, with no
// display, made by the same reader, composer and writer as the window.

#include "batch/batchmain.h"

int main(int argc, char **argv) { return BatchMain(argc, argv); }
