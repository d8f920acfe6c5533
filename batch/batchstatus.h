#ifndef BATCH_BATCHSTATUS_H
#define BATCH_BATCHSTATUS_H

// The exit statuses of tandem-batch, one for each kind of failure, so that a
// script can tell them apart. The usage text and the manual page list them.
enum BatchStatus : int {
  kBatchOk = 0,
  kBatchSomePairsFailed = 1,
  kBatchUsage = 2,
  kBatchCannotOpen = 3,
  kBatchNotTrueColor = 4,
  kBatchNot24Bit = 5,
  kBatchSizeNotSupported = 6,
  kBatchSizesDiffer = 7,
  kBatchCannotCreate = 8,
  kBatchWriteFailed = 9,
};

#endif
