// A combine removes its parts on several threads: every removal still
// follows the rebuilt file's sync, rename and directory sync, and the parts
// that stay are named in number order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/console_text.h"
#include "support/faulty_file_system.h"
#include "support/fixed_timezone.h"
#include "support/forwarding_file_system.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

// The length of the source and the number of expected removals both follow from this count.
constexpr int part_count = 9;

std::string part(int k) {
  return set_file_name("data", 'b', static_cast<unsigned>(k));
}

// Refuses to remove the names it is given; passes everything else on.
class stubborn_file_system final : public forwarding_file_system {
 public:
  // The inner file system is taken by reference and must outlive this one. Names in the set must
  // be spelled exactly as the run passes them to remove.
  stubborn_file_system(file_system& inner, std::set<std::string> kept)
      : forwarding_file_system(inner), kept_(std::move(kept)) {}
  bool remove(const std::string& path) override {
    if (kept_.count(path) != 0) {
      // Set before returning false so that the refusal looks like a real removal denied by the
      // system.
      errno = EACCES;
      return false;
    }
    return forwarding_file_system::remove(path);
  }

 private:
  std::set<std::string> kept_;
};

class CombineThreads : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  native_file_system real_;
  // 9 * 1000 - 7 = 8993 bytes make eight full parts and a last one of 993, so the set still has
  // nine parts and ends in a short one.
  reference_set ref_{patterned(part_count * 1000 - 7, 9), 1000, "data.bin",
                     "20000310120000", 0x286A6000};

  void write_parts() {
    for (int k = 1; k <= part_count; ++k)
      write_file(part(k), ref_.new_style(k));
  }
};

TEST_F(CombineThreads, EveryRemovalFollowsTheDurableName) {
  faulty_file_system files(real_);
  write_parts();
  run_result r = run_in_process({"data.b01", "-q"}, false, 0, &files, 4);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(std::vector<std::string>{"data.bin"}, list_files());
  EXPECT_TRUE(ref_.source == read_file("data.bin"));
  const auto& log = files.log();
  // The first directory sync in the log is the point from which the new name is durable. A part
  // removed earlier could be lost together with the rebuilt file in a crash.
  auto sync_dir = std::find_if(log.begin(), log.end(), [](const op_record& o) {
    return o.kind == op::sync_directory;
  });
  ASSERT_NE(log.end(), sync_dir);
  std::set<std::string> removed;
  for (auto it = log.begin(); it != log.end(); ++it)
    if (it->kind == op::remove) {
      // Both iterators point into the same log, so a greater one means an operation recorded
      // later.
      EXPECT_GT(it, sync_dir) << it->path;
      removed.insert(it->path);
    }
  // The set counts distinct names, so a part removed twice cannot stand in for one that was never
  // removed.
  EXPECT_EQ(static_cast<std::size_t>(part_count), removed.size());
}

TEST_F(CombineThreads, PartsThatStayAreNamedInOrder) {
  // The names are given out of order, and the threads may finish in any order, but the messages
  // must still run 2, 5, 8.
  stubborn_file_system files(real_, {part(8), part(2), part(5)});
  write_parts();
  run_result r = run_in_process({"data.b01", "-sh"}, false, 0, &files, 4);
  // The rebuild itself succeeded and data.bin is complete. Exit code 15 reports only that parts
  // were left behind.
  EXPECT_EQ(15, r.exit_code);
  EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n[QX]:109 \"data.bin\" " +
                std::to_string(ref_.source.size()) + "\n[QX]:113 \"" + part(2) +
                "\"\n[QX]:113 \"" + part(5) + "\"\n[QX]:113 \"" + part(8) +
                "\"\n[QX]:0 15\n\n",
            r.output);
  EXPECT_EQ((std::vector<std::string>{part(2), part(5), part(8), "data.bin"}),
            list_files());
  EXPECT_TRUE(ref_.source == read_file("data.bin"));
}

}  // namespace
}  // namespace qx::testing
