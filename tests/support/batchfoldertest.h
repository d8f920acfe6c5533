#ifndef TESTS_SUPPORT_BATCHFOLDERTEST_H
#define TESTS_SUPPORT_BATCHFOLDERTEST_H

#include "tests/support/batchprocess.h"
#include "tests/support/temporarypattern.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A test that runs tandem-batch in a temporary folder of its own, where its
// standard output and error are caught too; the folder goes with the test.
class BatchFolderTest : public testing::Test {
protected:
  void SetUp() override {
    std::string name = TemporaryPattern("tandem-batch-test");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Path(const std::string &name) const {
    return folder + "/" + name;
  }
  BatchRun Batch(const std::vector<std::string> &args) const {
    return RunBatch(folder, args);
  }
  // The same with `library` preloaded into tandem-batch, through the
  // environment RunBatch passes on; the sanitizers' runtime then does not
  // come first, which they allow when told.
  BatchRun BatchPreloading(const char *library,
                           const std::vector<std::string> &args) const {
    const char *sanitizers = std::getenv("ASAN_OPTIONS");
    const std::string before = sanitizers ? sanitizers : "";
    setenv("LD_PRELOAD", library, 1);
    setenv("ASAN_OPTIONS", (before + ":verify_asan_link_order=0").c_str(), 1);
    const BatchRun run = Batch(args);
    unsetenv("LD_PRELOAD");
    if (sanitizers)
      setenv("ASAN_OPTIONS", before.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
    return run;
  }
  // The fixture written as this name in the folder, folders made on the
  // way; gives its path.
  std::string Write(const std::string &name, const TgaFixture &fixture) {
    std::filesystem::create_directories(
        std::filesystem::path(Path(name)).parent_path());
    fixture.Write(Path(name));
    return Path(name);
  }

  std::string folder;
};

// `part` is somewhere in `text`; the failure shows the whole text.
inline testing::AssertionResult Has(const std::string &text,
                                    const std::string &part) {
  if (text.find(part) != std::string::npos)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "'" << part << "' not in:\n" << text;
}

#endif
