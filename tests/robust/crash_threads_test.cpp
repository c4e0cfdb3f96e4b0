// qx killed at any moment: a combine leaves its parts or the complete file
// (or both), never neither and never a part of the file under its name,
// and one that rebuilds lost parts leaves every part and recovery part it
// needs to run again; a split leaves its source as it was and no part half
// written. Nothing else is left, no temporary file either. The program's
// splits of 255 parts are written by several threads, so that these trials
// also run with the program built for ThreadSanitizer.
#include <gtest/gtest.h>

#if defined(_WIN32)
TEST(Crash, KillTrials) {
  GTEST_SKIP() << "needs POSIX signals (SIGKILL at a chosen moment) and "
                  "64 MiB splits, which wine runs far too slowly";
}
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/patterned.h"
#include "support/qx_command.h"
#include "support/reference_parts.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using clock_type = std::chrono::steady_clock;

// Large enough that the program writes a split of 255 parts on several
// threads (from 100 KB a part); under an emulator, where a run of 64 MiB
// takes many seconds, half of it, still above that.
std::size_t source_size() {
  return qx_runs_under_emulator() ? std::size_t{32} << 20
                                  : std::size_t{64} << 20;
}
constexpr int part_count = 255;
constexpr int trials = 24;

std::string part_name(int k) {
  return set_file_name("big", 'b', static_cast<unsigned>(k));
}

std::string recovery_name(int j) {
  return set_file_name("big", 'r', static_cast<unsigned>(j));
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What dir holds beyond the names a killed run may leave there.
std::vector<std::string> left_beyond(const std::string& dir,
                                     const std::set<std::string>& allowed) {
  std::vector<std::string> strangers;
  for (const std::string& name : list_files(dir))
    if (allowed.count(name) == 0) strangers.push_back(name);
  return strangers;
}

// Runs qx in dir to its end; the wall time it took.
double run_qx_in(const std::string& dir, const std::vector<std::string>& args,
                 int* code = nullptr) {
  auto begin = clock_type::now();
  pid_t pid = start_qx(dir, args);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (code != nullptr) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return std::chrono::duration<double>(clock_type::now() - begin).count();
}

// Kills qx after delay seconds, or lets it end if it is quicker; without
// unnamed files, as on a FAT stick, when asked.
void kill_after(const std::string& dir, const std::vector<std::string>& args,
                double delay, bool unnamed_files = true) {
  pid_t pid = unnamed_files ? start_qx(dir, args)
                            : start_qx_without_unnamed_files(dir, args);
  std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The kill moments of a run that takes full seconds: spread from its start
// to a little past its end, closer together towards the end, where the
// file is synced, renamed and the parts deleted.
double delay_of(int trial, int count, double full) {
  return full * 1.15 * std::sqrt((trial + 0.5) / count);
}

class Crash : public ::testing::Test {
 protected:
  scratch_dir dir_;
  const std::string source_ = patterned(source_size(), 1);

  void SetUp() override {
    ::mkdir("set", 0755);
    write_file("set/big.dat", source_);
    set_mtime("set/big.dat", 952689600);
    int code = -1;
    run_qx_in("set", {"big.dat", "-255", "-q"}, &code);
    ASSERT_EQ(0, code);
    ASSERT_TRUE(file_exists("set/" + part_name(part_count)));
  }

  // A fresh trial folder holding the set: links, so that every trial sees
  // the very same parts and a changed part would show as a new inode.
  std::string fresh_set(int trial) {
    std::string dir = "t" + std::to_string(trial);
    ::mkdir(dir.c_str(), 0755);
    for (int k = 1; k <= part_count; ++k)
      EXPECT_EQ(0, ::link(("set/" + part_name(k)).c_str(),
                          (dir + "/" + part_name(k)).c_str()));
    return dir;
  }
};

TEST_F(Crash, KilledCombineLeavesThePartsOrTheFile) {
  std::string first = fresh_set(0);
  int code = -1;
  const double full = run_qx_in(first, {"big.b01", "-q"}, &code);
  ASSERT_EQ(0, code);
  ASSERT_TRUE(holds(first + "/big.dat", source_));

  std::set<std::string> may_stay{"big.dat"};
  for (int k = 1; k <= part_count; ++k) may_stay.insert(part_name(k));
  int parts_only = 0, file_and_parts = 0, file_only = 0;
  for (int trial = 1; trial <= trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string dir = fresh_set(trial);
    kill_after(dir, {"big.b01", "-q"}, delay_of(trial - 1, trials, full));
    EXPECT_EQ(std::vector<std::string>{}, left_beyond(dir, may_stay));

    int present = 0;
    for (int k = 1; k <= part_count; ++k) {
      std::string part = dir + "/" + part_name(k);
      if (!file_exists(part)) continue;
      ++present;
      EXPECT_EQ(inode_of("set/" + part_name(k)), inode_of(part));
    }
    const bool rebuilt = file_exists(dir + "/big.dat");
    if (rebuilt) {
      EXPECT_TRUE(holds(dir + "/big.dat", source_)) << "big.dat corrupt";
      (present == 0 ? file_only : file_and_parts) += 1;
    } else {
      EXPECT_EQ(part_count, present) << "neither the parts nor the file";
      // What a killed run leaves does not stand in the way of the next.
      if (parts_only++ % 4 == 0) {
        run_qx_in(dir, {"big.b01", "-q"}, &code);
        EXPECT_EQ(0, code);
        EXPECT_TRUE(holds(dir + "/big.dat", source_));
      }
    }
    std::filesystem::remove_all(dir);
  }
  RecordProperty("full_run_ms", static_cast<int>(full * 1000));
  RecordProperty("parts_only", parts_only);
  RecordProperty("file_and_parts", file_and_parts);
  RecordProperty("file_only", file_only);
}

// Without unnamed files the rebuilt file is written under its temporary
// name, with its claim beside it: a killed combine leaves those two at most
// beside the parts, and the next combine removes them and rebuilds the file.
TEST_F(Crash, KilledCombineWithoutUnnamedFilesLeavesWhatTheNextRunRemoves) {
  std::string first = fresh_set(0);
  const std::vector<std::string> combine{"big.b01", "-q"};
  const auto begin = clock_type::now();
  const int code = wait_qx(start_qx_without_unnamed_files(first, combine), 60);
  if (code == no_filter_status) GTEST_SKIP() << "needs a seccomp filter";
  ASSERT_EQ(0, code);
  const double full =
      std::chrono::duration<double>(clock_type::now() - begin).count();
  ASSERT_EQ(std::vector<std::string>{"big.dat"}, list_files(first));

  const std::string temp = "big.$at", claim = "big.$at.qx~claim";
  std::set<std::string> may_stay{"big.dat", temp, claim};
  for (int k = 1; k <= part_count; ++k) may_stay.insert(part_name(k));
  constexpr int named_trials = 6;
  int claimed_left = 0;
  for (int trial = 1; trial <= named_trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string dir = fresh_set(trial);
    kill_after(dir, combine, delay_of(trial - 1, named_trials, full), false);
    EXPECT_EQ(std::vector<std::string>{}, left_beyond(dir, may_stay));
    if (!file_exists(dir + "/" + claim)) continue;
    ++claimed_left;
    EXPECT_FALSE(file_exists(dir + "/big.dat"));
    EXPECT_EQ(0, wait_qx(start_qx_without_unnamed_files(dir, combine), 60));
    EXPECT_EQ(std::vector<std::string>{"big.dat"}, list_files(dir));
    EXPECT_TRUE(holds(dir + "/big.dat", source_));
  }
  RecordProperty("claimed_left", claimed_left);
}

// The set with two recovery parts, its first part and a middle one lost:
// a killed combine that rebuilds them leaves the file, or the parts and
// recovery parts it had, each as it was.
TEST_F(Crash, KilledRebuildLeavesWhatItNeedsOrTheFile) {
  ::mkdir("rset", 0755);
  ASSERT_EQ(0, ::link("set/big.dat", "rset/big.dat"));
  int code = -1;
  run_qx_in("rset", {"big.dat", "-255", "-p", "2", "-q"}, &code);
  ASSERT_EQ(0, code);
  std::vector<std::string> kept;
  for (int k = 1; k <= part_count; ++k)
    if (k != 1 && k != 0x80) kept.push_back(part_name(k));
  for (int j = 1; j <= 2; ++j) kept.push_back(recovery_name(j));
  auto fresh_rebuild = [&](int trial) {
    std::string dir = "r" + std::to_string(trial);
    ::mkdir(dir.c_str(), 0755);
    for (const std::string& name : kept)
      EXPECT_EQ(0,
                ::link(("rset/" + name).c_str(), (dir + "/" + name).c_str()));
    return dir;
  };

  std::string first = fresh_rebuild(0);
  const double full = run_qx_in(first, {"big.b01", "-q"}, &code);
  ASSERT_EQ(0, code);
  ASSERT_TRUE(holds(first + "/big.dat", source_));
  std::filesystem::remove_all(first);

  std::set<std::string> may_stay(kept.begin(), kept.end());
  may_stay.insert("big.dat");
  constexpr int rebuild_trials = 16;
  int parts_only = 0;
  for (int trial = 1; trial <= rebuild_trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string dir = fresh_rebuild(trial);
    kill_after(dir, {"big.b01", "-q"},
               delay_of(trial - 1, rebuild_trials, full));
    EXPECT_EQ(std::vector<std::string>{}, left_beyond(dir, may_stay));

    std::size_t present = 0;
    for (const std::string& name : kept) {
      if (!file_exists(dir + "/" + name)) continue;
      ++present;
      EXPECT_EQ(inode_of("rset/" + name), inode_of(dir + "/" + name)) << name;
    }
    if (file_exists(dir + "/big.dat")) {
      EXPECT_TRUE(holds(dir + "/big.dat", source_)) << "big.dat corrupt";
    } else {
      EXPECT_EQ(kept.size(), present) << "neither the parts nor the file";
      // The lost parts are rebuilt again from the same recovery parts.
      if (parts_only++ % 4 == 0) {
        run_qx_in(dir, {"big.b01", "-q"}, &code);
        EXPECT_EQ(0, code);
        EXPECT_TRUE(holds(dir + "/big.dat", source_));
      }
    }
    std::filesystem::remove_all(dir);
  }
  RecordProperty("full_rebuild_ms", static_cast<int>(full * 1000));
  RecordProperty("rebuild_parts_only", parts_only);
}

TEST_F(Crash, KilledSplitLeavesTheSourceAndOnlyWholeParts) {
  // The source is a link to the one the set was cut from: the trials see
  // the very same file.
  auto fresh_source = [](const std::string& dir) {
    ::mkdir(dir.c_str(), 0755);
    EXPECT_EQ(0, ::link("set/big.dat", (dir + "/big.dat").c_str()));
  };
  fresh_source("t0");
  int code = -1;
  const double full = run_qx_in("t0", {"big.dat", "-255", "-q"}, &code);
  ASSERT_EQ(0, code);
  std::filesystem::remove_all("t0");

  std::vector<std::string> parts{""};
  std::set<std::string> may_stay{"big.dat"};
  for (int k = 1; k <= part_count; ++k) {
    parts.push_back(read_file("set/" + part_name(k)));
    may_stay.insert(part_name(k));
  }
  constexpr int split_trials = 12;
  for (int trial = 1; trial <= split_trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string dir = "t" + std::to_string(trial);
    fresh_source(dir);
    kill_after(dir, {"big.dat", "-255", "-q"},
               delay_of(trial - 1, split_trials, full));
    EXPECT_EQ(std::vector<std::string>{}, left_beyond(dir, may_stay));

    EXPECT_TRUE(holds(dir + "/big.dat", source_)) << "source changed";
    EXPECT_EQ(952689600, get_mtime(dir + "/big.dat"));
    for (int k = 1; k <= part_count; ++k) {
      std::string part = dir + "/" + part_name(k);
      if (!file_exists(part)) continue;
      EXPECT_TRUE(holds(part, parts[static_cast<std::size_t>(k)]))
          << part_name(k) << " is not whole";
    }
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace qx::testing
#endif
