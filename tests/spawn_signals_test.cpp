// ruff starts with the default actions for the signals this program ignores
// for itself (SIGPIPE, SIGXFSZ): ignored dispositions survive exec, and a
// ruff that inherited them would not stop on a closed pipe or a file size
// limit as it does when run from a shell.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support.hpp"

namespace onramp {
namespace {

using onramp::testing::read_file;
using onramp::testing::TempDir;

TEST(Spawn, RuffStartsWithDefaultSignalActions) {
  const TempDir dir;
  const auto result =
      onramp::testing::run_onramp(dir, "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > ignored\necho '[]'");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const unsigned long long ignored = std::stoull(read_file(dir.path() / "ignored"), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U) << "SIGPIPE ignored in ruff";
  EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0U) << "SIGXFSZ ignored in ruff";
}

}  // namespace
}  // namespace onramp
