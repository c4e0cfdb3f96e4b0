// End to end: a combine that meets a failing disk loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "files/staged_file.h"
#include "support/console_text.h"
#include "support/faulty_file_system.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using namespace std::string_literals;
using names = std::vector<std::string>;

class CombineFaults : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  native_file_system real_;
  faulty_file_system files_{real_};
  reference_set ref_{std::string(100000, 'q'), 20000, "data.bin",
                     "20000310120000", 0x286A6000};

  void write_parts(bool old_style = false) {
    for (int k = 1; k <= 5; ++k)
      write_file(part(k), old_style ? ref_.old_style(k) : ref_.new_style(k));
  }
  static std::string part(int k) {
    return set_file_name("data", 'b', static_cast<unsigned>(k));
  }

  void expect_parts_untouched(bool old_style = false) {
    EXPECT_EQ(
        (names{"data.b01", "data.b02", "data.b03", "data.b04", "data.b05"}),
        list_files());
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(old_style ? ref_.old_style(k) : ref_.new_style(k),
                read_file(part(k)));
  }
};

// A full disk, or a complete file that cannot be given its temporary name
// (where it had none while it was written): the temporary file goes, and
// every part stays.
TEST_F(CombineFaults, FullDiskDropsTheTemporaryFile) {
  const std::function<void()> faults[] = {
      [&] { files_.set_write_budget(30000); },
      [&] { files_.fail_nth({op::keep}, 1); },
  };
  for (const auto& arm : faults) {
    write_parts();
    files_.heal();
    arm();
    run_result r = run_in_process({"data.b01", "-sh"}, false, 0, &files_);
    EXPECT_EQ(7, r.exit_code);
    EXPECT_EQ(banner_shell +
                  "[QX]:107 \"data.b01\"\n[QX]:106 \"data.$in\"\n[QX]:0 7\n\n",
              r.output);
    expect_parts_untouched();
  }
}

TEST_F(CombineFaults, FailedSyncOrCloseDropsTheTemporaryFile) {
  for (op o : {op::sync, op::close}) {
    write_parts(true);
    files_.heal();
    files_.fail_nth({o}, 1);  // the temporary file's
    run_result r = run_in_process({"data.b01", "-q"}, false, 0, &files_);
    EXPECT_EQ(7, r.exit_code) << op_name(o);
    expect_parts_untouched(true);
  }
}

// The rename that moves the rebuilt file over one of its name.
TEST_F(CombineFaults, FailedRenameKeepsTheParts) {
  write_parts();
  write_file("data.bin", "old");
  files_.fail_nth({op::rename}, 1);
  run_result r = run_in_process({"data.b01"}, true, 0, &files_);
  EXPECT_EQ(7, r.exit_code);
  EXPECT_EQ(
      banner_en + "Recombining \"data.b01\"\n\nCannot create \"data.bin\".\n",
      r.output);
  EXPECT_EQ("old", read_file("data.bin"));
  std::remove("data.bin");
  expect_parts_untouched();
}

// The rebuilt file takes its name in one step: where nothing has it and
// the file had no name, at once; else by the rename of its temporary name
// (on Windows always: its file has that name from the start).
TEST_F(CombineFaults, DataIsOnDiskBeforeTheNameAndTheNameBeforeAnyPartGoes) {
#if defined(_WIN32)
  constexpr bool named_from_the_start = true;
#else
  constexpr bool named_from_the_start = false;
#endif
  for (bool there : {false, true}) {
    SCOPED_TRACE(there);
    const bool replaces = there || named_from_the_start;
    write_parts();
    if (there) write_file("data.bin", "old");
    files_.clear_log();
    EXPECT_EQ(0,
              run_in_process({"data.b01", "-q"}, false, 0, &files_).exit_code);
    const auto& log = files_.log();
    auto first = [&](op kind, const std::string& path,
                     const std::string& to = "") {
      auto it = std::find_if(log.begin(), log.end(), [&](const op_record& r) {
        return r.kind == kind && (path.empty() || r.path == path) &&
               (to.empty() || r.to == to);
      });
      return it - log.begin();
    };
    auto sync = first(op::sync, "data.$in");
    auto named =
        first(op::keep, "data.$in", replaces ? "data.$in" : "data.bin");
    auto rename = first(op::rename, "data.$in", "data.bin");
    auto sync_dir = first(op::sync_directory, "");
    auto remove = first(op::remove, "data.b01");
    ASSERT_LT(remove, static_cast<long>(log.size()));
    EXPECT_LT(sync, named);
    if (replaces) {
      EXPECT_LT(named, rename);
      EXPECT_LT(rename, sync_dir);
    } else {
      EXPECT_EQ(0, files_.count({op::rename}));
      EXPECT_LT(named, sync_dir);
    }
    EXPECT_LT(sync_dir, remove);
    EXPECT_EQ(ref_.source, read_file("data.bin"));
    std::remove("data.bin");
  }
}

// The rebuilt file's write-back is started while later parts are still
// copied, so that the sync before the rename has little left to wait for.
TEST(CombineWriteBack, StartsBeforeTheSyncAndAFailureOfItCostsNothing) {
  fixed_timezone tz{"UTC0"};
  scratch_dir dir;
  native_file_system real;
  faulty_file_system files{real};
  const std::size_t size = 5 * static_cast<std::size_t>(write_back_step) / 2;
  reference_set ref{patterned(size, 3), static_cast<std::int32_t>(size / 4),
                    "data.bin", "20000310120000", 0x286A6000};
  for (bool refused : {false, true}) {
    for (int k = 1; k <= 4; ++k)
      write_file(set_file_name("data", 'b', static_cast<unsigned>(k)),
                 ref.new_style(k));
    files.clear_log();
    if (refused) files.fail_from_nth({op::start_write_back}, 1);
    ASSERT_EQ(0,
              run_in_process({"data.b01", "-q"}, false, 0, &files).exit_code);
    files.heal();
    const auto& log = files.log();
    std::vector<long> starts;
    long sync = -1;
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].path != "data.$in") continue;
      if (log[i].kind == op::start_write_back)
        starts.push_back(static_cast<long>(i));
      if (log[i].kind == op::sync) sync = static_cast<long>(i);
    }
    // One start for each whole step the file holds.
    EXPECT_EQ(2u, starts.size()) << refused;
    ASSERT_GE(sync, 0);
    for (long i : starts) EXPECT_LT(i, sync);
    EXPECT_TRUE(ref.source == read_file("data.bin")) << refused;
  }
}

TEST_F(CombineFaults, OldStyleNamesAreBoundedAndMustEnd) {
  auto old_part = [](char number, const std::string& name_field,
                     const std::string& data) {
    std::uint16_t crc = reference_crc16(data);
    return "ie\x02"s + number + static_cast<char>(crc & 0xFF) +
           static_cast<char>(crc >> 8) + name_field + data;
  };
  const std::string data(5000, 'n');
  // The length byte of the first part is not used: the name runs to its NUL,
  // which an 8.3 name of twelve characters puts thirteenth.
  write_file("long.b01", old_part(1,
                                  "\xFF"
                                  "LONGNAME.TXT\0"s,
                                  data));
  write_file("long.b02", old_part(2, "\x06x\0\0\0\0\0"s, data));
  EXPECT_EQ(0, run_in_process({"long.b01", "-q"}).exit_code);
  EXPECT_EQ((names{"longname.txt"}), list_files());

  // A name field with no NUL where an 8.3 name can end is no name, even
  // when a zero byte comes later: the first part is no part file, and stays.
  write_file("long.b01",
             old_part(1, "\xFF" + std::string(300, 'L') + ".TXT\0"s, data));
  write_file("long.b02", old_part(2, "\x06x\0\0\0\0\0"s, data));
  run_result longer = run_in_process({"long.b01"});
  EXPECT_EQ(13, longer.exit_code);
  EXPECT_EQ(banner_de +
                "\n'long.b01' ist keine QX-Datei. Verarbeitung abgebrochen!\n",
            longer.output);
  EXPECT_EQ((names{"long.b01", "long.b02", "longname.txt"}), list_files());

  // A first part whose name runs to the end of the file is no part file.
  write_file("cut.b01", "ie\x02\x01\x00\x00\x09no-nul-here"s);
  run_result r = run_in_process({"cut.b01"});
  EXPECT_EQ(13, r.exit_code);
  EXPECT_EQ(
      banner_de + "\n'cut.b01' ist keine QX-Datei. Verarbeitung abgebrochen!\n",
      r.output);
  EXPECT_TRUE(file_exists("cut.b01"));
}

TEST_F(CombineFaults, NoRealDateLeavesTheTimeAlone) {
  ref_.dos_time = 0;
  write_parts(true);
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(std::string::npos, r.output.find("timestamp"));
  EXPECT_GT(get_mtime("data.bin"), 952689600 + 86400 * 365);
}

// A damaged part that cannot be erased (read-only, as Windows users mark
// the files they keep; immutable; in a read-only folder) is named where
// the run says what it erased: after a failed combine among the notes, the
// code staying 12; after a rebuild behind message 109, with code 15.
TEST_F(CombineFaults, ADamagedPartThatCannotBeErasedIsNamed) {
  std::string damaged = ref_.new_style(1);
  damaged[damaged.size() - 30] ^= 1;
  for (bool rebuilds : {false, true}) {
    SCOPED_TRACE(rebuilds);
    scratch_dir inner;
    write_parts();
    write_file(part(1), damaged);
    if (rebuilds) write_file("data.r01", reference_recovery_part(ref_, 1, 1));
    files_.fail_nth({op::remove}, 1, EPERM);
    run_result r = run_in_process({"data.b01", "-sh"}, false, 0, &files_);
    files_.heal();
    const std::string named = "[QX]:113 \"data.b01\"\n";
    if (rebuilds) {
      EXPECT_EQ(15, r.exit_code) << r.output;
      EXPECT_NE(std::string::npos,
                r.output.find("[QX]:109 \"data.bin\" 100000\n" + named))
          << r.output;
      EXPECT_EQ((names{"data.b01", "data.bin"}), list_files());
    } else {
      EXPECT_EQ(12, r.exit_code) << r.output;
      EXPECT_NE(std::string::npos,
                r.output.find(named + "[QX]:110 \"data.bin\"\n"))
          << r.output;
      EXPECT_EQ(
          (names{"data.b01", "data.b02", "data.b03", "data.b04", "data.b05"}),
          list_files());
    }
    EXPECT_EQ(damaged, read_file(part(1)));
  }
}

}  // namespace
}  // namespace qx::testing
