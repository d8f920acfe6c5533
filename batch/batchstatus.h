#ifndef BATCH_BATCHSTATUS_H
#define BATCH_BATCHSTATUS_H

// The exit statuses of tandem-batch that are not the status of one failed
// load, build or save (those are in the table of outcomes, image/outcome.h).
// The usage text and the manual page list them all.
enum BatchStatus : int {
  kBatchOk = 0,
  kBatchSomePairsFailed = 1,
  kBatchUsage = 2,
};

#endif
