#ifndef BATCH_BATCHMAIN_H
#define BATCH_BATCHMAIN_H

// The whole of tandem-batch, given its command line: the exit status.
int BatchMain(int argc, char **argv);

#endif
