#ifndef TESTS_SUPPORT_CONTROLGROUP_H
#define TESTS_SUPPORT_CONTROLGROUP_H

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A control group of its own for one test, below the group the test runs in,
// with one limit set: memory in bytes, or the number of processes and
// threads. Processes are moved into it by number. It goes when the test
// does, once its processes have ended.
class ControlGroup {
public:
  enum Kind { kMemory, kPids };

  ControlGroup(Kind kind, unsigned long long limit) {
    const std::string controller = kind == kMemory ? "memory" : "pids";
    const std::string own = OwnGroup(controller);
    if (own.empty()) {
      problem = "no " + controller + " controller of cgroup version 1 here";
      return;
    }
    path = own + "/lumivex-test-" + std::to_string(getpid());
    if (mkdir(path.c_str(), 0755) != 0) {
      problem = "cannot make " + path;
      path.clear();
      return;
    }
    const std::string limitFile =
        path + (kind == kMemory ? "/memory.limit_in_bytes" : "/pids.max");
    std::ofstream(limitFile) << limit << std::flush;
    std::ifstream check(limitFile);
    unsigned long long set = 0;
    if (!(check >> set) || (kind == kPids && set != limit))
      problem = "cannot set " + limitFile;
  }
  ~ControlGroup() {
    if (!path.empty())
      rmdir(path.c_str());
  }
  ControlGroup(const ControlGroup &) = delete;
  ControlGroup &operator=(const ControlGroup &) = delete;

  // Empty when the group is ready; otherwise why not, for a skip message.
  const std::string &Problem() const { return problem; }
  // The most memory the group's processes have used at once, in bytes: the
  // page cache they filled counts too.
  unsigned long long Peak() const {
    unsigned long long peak = 0;
    std::ifstream(path + "/memory.max_usage_in_bytes") >> peak;
    return peak;
  }
  // For a child between fork and exec: moves the calling process in.
  bool Enter() const {
    std::ofstream procs(path + "/cgroup.procs");
    procs << getpid() << std::flush;
    return procs.good();
  }

  // For a memory group: the most memory its processes have held at once,
  // charged from when they entered; 0 if it cannot be read.
  unsigned long long PeakBytes() const {
    std::ifstream peak(path + "/memory.max_usage_in_bytes");
    unsigned long long bytes = 0;
    peak >> bytes;
    return bytes;
  }

private:
  static std::string OwnGroup(const std::string &controller) {
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
      const std::string key = ":" + controller + ":";
      const std::size_t at = line.find(key);
      if (at == std::string::npos)
        continue;
      const std::string folder =
          "/sys/fs/cgroup/" + controller + line.substr(at + key.size());
      struct stat info;
      if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return folder == "/sys/fs/cgroup/" + controller + "/"
                   ? folder.substr(0, folder.size() - 1)
                   : folder;
    }
    return {};
  }

  std::string path;
  std::string problem;
};

#endif
