#ifndef TESTS_SUPPORT_PYTHONJSON_H
#define TESTS_SUPPORT_PYTHONJSON_H

#include "tests/support/batchprocess.h"
#include "tests/support/filebytes.h"

#include <string>

// Python's json module, an independent reader, on the JSON Lines in the
// file at `path`: each line is read with json.loads, which refuses what is
// not JSON, and `code` then runs with `lines` holding the values, printing
// what the test looks at. The standard output of that, or the reason it
// failed, starting "python: ".
inline std::string PythonOnJsonLines(const std::string &folder,
                                     const std::string &path,
                                     const std::string &code) {
  const std::string script = folder + "/read_json.py";
  WriteBytes(script, "import json, sys\n"
                     "with open(sys.argv[1], encoding='utf-8') as f:\n"
                     "    lines = [json.loads(l) for l in f.read().split('\\n')"
                     " if l]\n" +
                         code + "\n");
  const BatchRun run = RunProgram(folder, {"/usr/bin/python3", script, path});
  if (run.status != 0)
    return "python: " + std::to_string(run.status) + " " + run.err;
  return run.out;
}

#endif
