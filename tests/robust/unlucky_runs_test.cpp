// Real runs of qx in unlucky surroundings: a console whose reader has gone,
// a FIFO or a directory where a file should be, and two combines of one set
// started a moment apart (a part that turns into a FIFO while it is looked
// up: unlucky_runs_threads_test.cpp). Every run ends by itself, with its own
// exit code, and loses nothing.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/reference_parts.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using ::testing::UnorderedElementsAre;
using clock_type = std::chrono::steady_clock;
using names = std::vector<std::string>;

// Runs qx in dir to its end with a console whose reader is gone before the
// run starts, so that every write to it fails (EPIPE).
int run_with_closed_console(const std::string& dir, const names& args) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  ::close(ends[0]);
  pid_t pid = start_qx(dir, args, ends[1]);
  ::close(ends[1]);
  return wait_qx(pid, 10);
}

TEST(ClosedConsole, RunGoesOnAndEndsWithItsOwnCode) {
  scratch_dir scratch;
  fixed_timezone tz{"UTC0"};
  const std::string source = patterned(100000, 41);
  reference_set ref{source, 20000, "data.bin", "20000310120000"};
  std::map<std::string, std::string> bytes{{"data.bin", source}};
  for (int k = 1; k <= 5; ++k)
    bytes[set_file_name("data", 'b', static_cast<unsigned>(k))] =
        ref.new_style(k);
  const names all_parts{"data.b01", "data.b02", "data.b03", "data.b04",
                        "data.b05"};
  const names without_3{"data.b01", "data.b02", "data.b04", "data.b05"};
  names split_result = all_parts;
  split_result.push_back("data.bin");

  struct {
    const char* what;
    names before;
    names args;
    int code;
    names after;  // the whole folder; no temporary file
  } cases[] = {
      {"split", {"data.bin"}, {"data.bin", "-5", "-sh"}, 0, split_result},
      {"combine", all_parts, {"data.b01", "-sh"}, 0, {"data.bin"}},
      {"combine without part 3", without_3, {"data.b01", "-sh"}, 12, without_3},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "case" + std::to_string(n++);
    ::mkdir(dir.c_str(), 0755);
    for (const std::string& name : c.before)
      write_file(dir + "/" + name, bytes.at(name));
    if (file_exists(dir + "/data.bin"))
      set_mtime(dir + "/data.bin", 952689600);  // 2000-03-10 12:00:00
    EXPECT_EQ(c.code, run_with_closed_console(dir, c.args));
    EXPECT_EQ(c.after, list_files(dir));
    for (const std::string& name : c.after)
      EXPECT_TRUE(holds(dir + "/" + name, bytes.at(name))) << name;
  }
}

// Two combines of one set started a moment apart, as by a double click or a
// front end that tries again: one of them rebuilds the file, the other
// finds the set gone or taken, and nothing is lost.
constexpr std::size_t big_size = 16 << 20;
constexpr int big_parts = 32;

std::string big_part(int k) {
  return set_file_name("big", 'b', static_cast<unsigned>(k));
}

// A FIFO or a directory given as the source, or as the -sf template, is no
// file to read: the run says so at once instead of waiting for a writer.
TEST(PartChangingKind, ASourceOrTemplateThatIsNoFileEndsAtOnce) {
  QX_SKIP_ON_WINDOWS("FIFOs");
  scratch_dir scratch;
  ASSERT_EQ(0, ::mkfifo("pipe.dat", 0600));
  ASSERT_EQ(0, ::mkdir("dir.dat", 0755));
  write_file("data.bin", patterned(30000, 5));
  const names cases[] = {{"pipe.dat"},
                         {"dir.dat"},
                         {"data.bin", "-3", "-sf", "pipe.dat"},
                         {"data.bin", "-3", "-sf", "dir.dat"}};
  for (const names& args : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(1, wait_qx(start_qx(".", args), 5));
  }
  EXPECT_EQ((names{"data.bin", "dir.dat", "pipe.dat"}), list_files());
}

class TwoCombines : public ::testing::Test {
 protected:
  scratch_dir scratch_;
  const std::string source_ = patterned(big_size, 47);
  std::vector<std::string> parts_{""};  // part k at k

  void SetUp() override {
    ::mkdir("set", 0755);
    write_file("set/big.dat", source_);
    ASSERT_EQ(0, wait_qx(start_qx("set", {"big.dat", "-32", "-q"}), 30));
    for (int k = 1; k <= big_parts; ++k)
      parts_.push_back(read_file("set/" + big_part(k)));
    std::filesystem::remove_all("set");
  }

  // A trial folder with copies of the parts and an empty out/.
  std::string fresh_set(int trial) {
    std::string dir = "t" + std::to_string(trial);
    ::mkdir(dir.c_str(), 0755);
    ::mkdir((dir + "/out").c_str(), 0755);
    for (int k = 1; k <= big_parts; ++k)
      write_file(dir + "/" + big_part(k), parts_[static_cast<std::size_t>(k)]);
    return dir;
  }
};

TEST_F(TwoCombines, OneRebuildsAndNothingIsLost) {
  std::string first = fresh_set(0);
  auto begin = clock_type::now();
  ASSERT_EQ(0, wait_qx(start_qx(first, {"big.b01", "-q"}), 30));
  const double full =
      std::chrono::duration<double>(clock_type::now() - begin).count();
  ASSERT_TRUE(holds(first + "/big.dat", source_));
  std::filesystem::remove_all(first);

  // The second run's words; "@" stands for the trial folder's absolute path.
  struct {
    const char* what;
    names second;
    const char* second_target;
  } spellings[] = {
      {"the same words", {"big.b01", "-q"}, "big.dat"},
      {"./", {"./big.b01", "-q"}, "big.dat"},
      {"an absolute path", {"@/big.b01", "-q"}, "big.dat"},
      {"-u out/", {"big.b01", "-u", "out/", "-q"}, "out/big.dat"},
  };
  constexpr int offsets = 6;
  int trial = 0;
  for (std::size_t n = 0; n < std::size(spellings); ++n) {
    const auto& s = spellings[n];
    for (int i = 0; i < offsets; ++i, ++trial) {
      // From 0 to one run's length, each spelling at moments of its own.
      const double offset =
          full * (i + static_cast<double>(n) / std::size(spellings)) / offsets;
      SCOPED_TRACE(std::string(s.what) + ", second run " +
                   std::to_string(static_cast<int>(offset * 1000)) +
                   " ms later (one run " +
                   std::to_string(static_cast<int>(full * 1000)) + " ms)");
      const std::string dir = fresh_set(trial + 1);
      names second = s.second;
      if (second[0][0] == '@')
        second[0] = scratch_.path() + "/" + dir + second[0].substr(1);

      pid_t a = start_qx(dir, {"big.b01", "-q"});
      std::this_thread::sleep_for(std::chrono::duration<double>(offset));
      pid_t b = start_qx(dir, second);
      const int codes[] = {wait_qx(a, 30), wait_qx(b, 30)};
      SCOPED_TRACE("exit codes " + std::to_string(codes[0]) + " and " +
                   std::to_string(codes[1]));

      int present = 0;
      for (int k = 1; k <= big_parts; ++k) {
        std::string part = dir + "/" + big_part(k);
        if (!file_exists(part)) continue;
        ++present;
        EXPECT_TRUE(holds(part, parts_[static_cast<std::size_t>(k)]))
            << big_part(k) << " changed";
      }
      const std::string target[] = {dir + "/big.dat",
                                    dir + "/" + s.second_target};
      int rebuilt = 0;  // one file where both runs rebuild under one name
      for (const std::string& t :
           std::set(std::begin(target), std::end(target)))
        if (file_exists(t)) {
          ++rebuilt;
          EXPECT_TRUE(holds(t, source_)) << t << " is wrong";
        }
      // Of intact parts, one run rebuilds the file and removes them all;
      // the other, once the first has ended, finds no part 1 any more.
      EXPECT_EQ(0, present) << "parts left";
      EXPECT_EQ(1, rebuilt);
      EXPECT_THAT(std::vector<int>(std::begin(codes), std::end(codes)),
                  UnorderedElementsAre(0, 1));
      for (int r = 0; r < 2; ++r)
        EXPECT_TRUE(codes[r] != 0 || file_exists(target[r]))
            << "run " << r + 1 << " reported a file that is not there";
      EXPECT_EQ(names{}, temporaries_in(dir));
      EXPECT_EQ(names{}, temporaries_in(dir + "/out"));
      std::filesystem::remove_all(dir);
    }
  }
  RecordProperty("one_run_ms", static_cast<int>(full * 1000));
}

// The same with part 1 lost, where the first recovery part holds the lock:
// one run rebuilds the file, the one that waited finds the set gone.
TEST(TwoRebuilds, OneRebuildsAndTheOtherFindsTheSetGone) {
  scratch_dir scratch;
  const std::string source = patterned(big_size, 48);
  ::mkdir("set", 0755);
  write_file("set/big.dat", source);
  ASSERT_EQ(0,
            wait_qx(start_qx("set", {"big.dat", "-32", "-p", "2", "-q"}), 30));
  for (const char* gone : {"set/big.dat", "set/big.b01", "set/big.b10"})
    ASSERT_EQ(0, std::remove(gone)) << gone;
  std::map<std::string, std::string> set;
  for (const std::string& name : list_files("set"))
    set[name] = read_file("set/" + name);
  auto fresh = [&](const std::string& dir) {
    ::mkdir(dir.c_str(), 0755);
    for (const auto& [name, bytes] : set) write_file(dir + "/" + name, bytes);
  };
  fresh("first");
  auto begin = clock_type::now();
  ASSERT_EQ(0, wait_qx(start_qx("first", {"big.b01", "-q"}), 30));
  const double full =
      std::chrono::duration<double>(clock_type::now() - begin).count();
  ASSERT_TRUE(holds("first/big.dat", source));

  constexpr int offsets = 6;
  for (int i = 0; i < offsets; ++i) {
    const double offset = full * i / offsets;
    SCOPED_TRACE(std::to_string(static_cast<int>(offset * 1000)) +
                 " ms later (one run " +
                 std::to_string(static_cast<int>(full * 1000)) + " ms)");
    const std::string dir = "t" + std::to_string(i);
    fresh(dir);
    pid_t a = start_qx(dir, {"big.b01", "-q"});
    std::this_thread::sleep_for(std::chrono::duration<double>(offset));
    pid_t b = start_qx(dir, {"big.b01", "-q"});
    const int codes[] = {wait_qx(a, 30), wait_qx(b, 30)};
    EXPECT_EQ(1, codes[0] + codes[1]) << codes[0] << " " << codes[1];
    EXPECT_EQ(0, codes[0] * codes[1]);
    EXPECT_EQ((names{"big.dat"}), list_files(dir));
    EXPECT_TRUE(holds(dir + "/big.dat", source));
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace qx::testing
