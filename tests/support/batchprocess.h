#ifndef TESTS_SUPPORT_BATCHPROCESS_H
#define TESTS_SUPPORT_BATCHPROCESS_H

#include "tests/support/filebytes.h"
#include "tests/support/shellstatus.h"

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// What a run of the built tandem-batch gave.
struct BatchRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The argument vector of a program for execv and posix_spawn: pointers into
// `args`, which must outlive it, and a null pointer last.
inline std::vector<char *> ArgvOf(std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs the program argv[0] (a path) with its arguments and no display at
// all (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM taken out of its
// environment), its standard output and error caught in files under
// `folder`; its standard output goes to `outPath` instead when one is given.
inline BatchRun RunProgram(const std::string &folder,
                           std::vector<std::string> argStore,
                           const std::string &outPath = {}) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 &&
        entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char *> envp;
  for (std::string &entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<char *> argv = ArgvOf(argStore);

  const std::string caughtOut = folder + "/batch.out";
  const std::string errPath = folder + "/batch.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(
      &actions, 1, outPath.empty() ? caughtOut.c_str() : outPath.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  BatchRun run;
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return run;
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    run.status = WEXITSTATUS(wstatus);
  run.out = outPath.empty() ? ReadBytes(caughtOut) : std::string();
  run.err = ReadBytes(errPath);
  return run;
}

// Runs tandem-batch with `args`, as RunProgram does.
inline BatchRun RunBatch(const std::string &folder,
                         const std::vector<std::string> &args,
                         const std::string &outPath = {}) {
  std::vector<std::string> argStore{TANDEM_BATCH};
  argStore.insert(argStore.end(), args.begin(), args.end());
  return RunProgram(folder, std::move(argStore), outPath);
}

#endif
