// A real run of qx in unlucky surroundings, with a thread of the test
// changing them: a part that turns into a FIFO while it is looked up. The
// run ends by itself, with its own exit code, and loses nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// A part swapped between a FIFO and an ordinary file while the combine
// looks it up: the run never waits for a writer that does not come.
TEST(PartChangingKind, CombineNeverWaitsForAWriter) {
  QX_SKIP_ON_WINDOWS("FIFOs and hard links");
  scratch_dir scratch;
  const std::string source = patterned(30000, 43);
  ::mkdir("set", 0755);
  write_file("set/data.bin", source);
  ASSERT_EQ(0, wait_qx(start_qx("set", {"data.bin", "-3", "-q"}), 10));
  const std::string part_1 = read_file("set/data.b01");
  const std::string part_3 = read_file("set/data.b03");
  auto restore = [&] {
    write_file("race/data.b01", part_1);
    write_file("race/data.b03", part_3);
  };
  ::mkdir("race", 0755);
  restore();
  write_file("race/data.b02", read_file("set/data.b02"));
  ASSERT_EQ(0, ::link("race/data.b02", "race/file"));
  ASSERT_EQ(0, ::mkfifo("race/fifo", 0644));

  // Part 2 takes turns: the FIFO, then the file, each in one rename, until
  // the test is over.
  std::jthread swapper([](std::stop_token stop) {
    for (bool fifo = true; !stop.stop_requested(); fifo = !fifo) {
      ::link(fifo ? "race/fifo" : "race/file", "race/swap");
      ::rename("race/swap", "race/data.b02");
    }
  });

  constexpr int rounds = 60;
  int rebuilt = 0, listed = 0;
  for (int round = 0; round < rounds && !::testing::Test::HasFailure();
       ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int code = wait_qx(start_qx("race", {"data.b01", "-sh"}, out), 5);
    ::close(out);
    if (code == 0) {
      ++rebuilt;
      EXPECT_TRUE(holds("race/data.bin", source));
      std::remove("race/data.bin");
      restore();  // part 2 comes back with the next swap
    } else if (code == 12) {
      ++listed;
      const std::string printed = read_file("out");
      EXPECT_NE(std::string::npos, printed.find("\n[QX]:111  02 \n"))
          << printed;
      EXPECT_EQ(printed.find("[QX]:111"), printed.rfind("[QX]:111")) << printed;
      EXPECT_FALSE(file_exists("race/data.bin"));
    } else {
      ADD_FAILURE() << (code < 0 ? "still running after 5 s" : "exit code ")
                    << (code < 0 ? "" : std::to_string(code));
    }
    EXPECT_EQ(names{}, temporaries_in("race"));
  }
  RecordProperty("rebuilt", rebuilt);
  RecordProperty("part_2_listed", listed);
}

}  // namespace
}  // namespace qx::testing
