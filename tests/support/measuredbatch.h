#ifndef TESTS_SUPPORT_MEASUREDBATCH_H
#define TESTS_SUPPORT_MEASUREDBATCH_H

#include "tests/support/batchprocess.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// What a run of tandem-batch in a child process came to, with the most
// memory the child had resident at once.
struct MeasuredRun : BatchRun {
  long long peakBytes = 0;
};

// Runs tandem-batch with `args` in a child that first does `prepare` (joins
// a control group, say), its standard output and error caught in files under
// `folder`. The status is 128 + N for a child killed by signal N, as a shell
// gives it.
inline MeasuredRun RunBatchMeasured(const std::string &folder,
                                    const std::vector<std::string> &args,
                                    const std::function<bool()> &prepare) {
  std::vector<std::string> store{TANDEM_BATCH};
  store.insert(store.end(), args.begin(), args.end());
  const std::vector<char *> argv = ArgvOf(store);
  const std::string outPath = folder + "/batch.out";
  const std::string errPath = folder + "/batch.err";
  MeasuredRun run;
  const pid_t child = fork();
  if (child < 0)
    return run;
  if (child == 0) {
    if (!freopen(outPath.c_str(), "w", stdout) ||
        !freopen(errPath.c_str(), "w", stderr) || !prepare())
      _exit(120);
    execv(argv[0], argv.data());
    _exit(121);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child)
    return run;
  run.status = ShellStatus(status);
  run.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

#endif
