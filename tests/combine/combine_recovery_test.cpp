// End to end: rebuilding a set whose parts are lost or damaged from the
// recovery parts beside it, and what a set that cannot be rebuilt leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

std::string part_name(unsigned k) {
  return set_file_name("data", 'b', static_cast<unsigned>(k));
}

std::string recovery_name(unsigned j) {
  return set_file_name("data", 'r', static_cast<unsigned>(j));
}

class CombineRecovery : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;

  // A set of data.bin cut into parts of split_size bytes, with count
  // recovery parts, all on disk.
  reference_set write_set(std::size_t length, std::int32_t split_size,
                          unsigned count, std::uint32_t seed = 3) {
    reference_set ref{patterned(length, seed), split_size, "data.bin",
                      "20000310120000", 0};
    for (int k = 1; k <= ref.part_count(); ++k)
      write_file(part_name(static_cast<unsigned>(k)), ref.new_style(k));
    for (unsigned j = 1; j <= count; ++j)
      write_file(recovery_name(j), reference_recovery_part(ref, j, count));
    return ref;
  }
};

// Every pattern of lost blocks, data or recovery, that leaves as many
// blocks as there are data parts: the file comes back whole, and every
// part and recovery part of the set is gone.
TEST_F(CombineRecovery, AnyPartCountOfTheBlocksRebuildsTheFile) {
  for (unsigned parts = 1; parts <= 5; ++parts) {
    for (unsigned count = 1; count <= 3; ++count) {
      const unsigned blocks = parts + count;
      for (unsigned lost = 0; lost < (1u << blocks); ++lost) {
        unsigned lost_data = 0;
        unsigned lost_blocks = 0;
        for (unsigned b = 0; b < blocks; ++b)
          if (lost & (1u << b)) {
            ++lost_blocks;
            if (b < parts) ++lost_data;
          }
        if (lost_blocks > count) continue;
        scratch_dir inner;
        // An odd split size, and a last part shorter than the others.
        const std::size_t length = parts * 7 - (parts > 1 ? 3 : 0);
        reference_set ref = write_set(length, 7, count, lost);
        for (unsigned b = 0; b < blocks; ++b)
          if (lost & (1u << b))
            std::remove(b < parts ? part_name(b + 1).c_str()
                                  : recovery_name(b - parts + 1).c_str());
        run_result r = run_in_process({"data.b01"}, true);
        const std::string what = std::to_string(parts) + "+" +
                                 std::to_string(count) + " lost " +
                                 std::to_string(lost);
        ASSERT_EQ(0, r.exit_code) << what << "\n" << r.output;
        EXPECT_EQ((names{"data.bin"}), list_files()) << what;
        EXPECT_EQ(ref.source, read_file("data.bin")) << what;
        const std::string rebuilt = "\n" + std::to_string(lost_data) +
                                    " part(s) rebuilt from recovery parts.\n";
        EXPECT_EQ(lost_data > 0, r.output.find(rebuilt) != std::string::npos)
            << what << "\n"
            << r.output;
      }
    }
  }
}

// Parts longer than the blocks the rebuild works through at a time, and
// sets of 255 parts with random losses up to the recovery count.
TEST_F(CombineRecovery, LongPartsAndFullSetsAreRebuilt) {
  {
    scratch_dir inner;
    reference_set ref = write_set(3 * 600001 - 5, 600001, 2);
    std::remove("data.b01");
    std::remove("data.b03");
    ASSERT_EQ(0, run_in_process({"data.b01", "-q"}).exit_code);
    EXPECT_EQ(ref.source, read_file("data.bin"));
  }
  std::mt19937 random(255);
  for (int round = 0; round < 4; ++round) {
    scratch_dir inner;
    reference_set ref = write_set(static_cast<std::size_t>(255 * 10 - round),
                                  10, 8, static_cast<std::uint32_t>(round));
    std::vector<unsigned> blocks(255 + 8);
    std::iota(blocks.begin(), blocks.end(), 0u);
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (unsigned b : std::span(blocks).first(8))
      std::remove(b < 255 ? part_name(b + 1).c_str()
                          : recovery_name(b - 255 + 1).c_str());
    run_result r = run_in_process({"data.b01", "-q"});
    ASSERT_EQ(0, r.exit_code) << round << r.output;
    EXPECT_EQ(ref.source, read_file("data.bin")) << round;
    EXPECT_EQ((names{"data.bin"}), list_files()) << round;
  }
}

TEST_F(CombineRecovery, TooFewBlocksSayHowManyMoreAreNeeded) {
  write_set(100, 20, 2);
  std::remove("data.b02");
  std::remove("data.b03");
  std::remove("data.b05");
  std::remove("data.r01");
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(12, r.exit_code);
  EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                "\n\nCouldn't create \"data.bin\"\n\nThe following parts are "
                "missing or have a bad CRC(*):\n"
                "\n 02  03  05 \n"
                "\n2 more part(s) needed: listed parts, or recovery parts "
                "1,3\n(the sender makes them with: qx data.bin -5 -p 3 -pr "
                "1,3).\n"
                "\nThe files with bad CRCs have been erased.\n\nGet the listed "
                "parts and try again!\n\n",
            r.output);
  EXPECT_EQ((names{"data.b01", "data.b04", "data.r02"}), list_files());
}

// A recovery part that fails its CRC is never used and is erased like a
// damaged part; one that belongs to another file is never used and stays;
// another one stands in.
TEST_F(CombineRecovery, DamagedAndForeignRecoveryPartsAreNotUsed) {
  reference_set ref = write_set(100, 20, 3);
  std::string damaged = read_file("data.r01");
  damaged[damaged.size() - 20] ^= 0x10;
  write_file("data.r01", damaged);
  reference_set other{patterned(100, 9), 20, "data.bin", "20000310120000", 0};
  write_file("data.r02", reference_recovery_part(other, 2, 3));
  std::remove("data.b04");
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(ref.source, read_file("data.bin"));
  EXPECT_EQ((names{"data.bin", "data.r02"}), list_files());
  EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                "\n\"data.r01\" is damaged: erased.\n"
                "\n\"data.r02\" is of another file: kept.\n"
                "\n1 part(s) rebuilt from recovery parts.\n"
                "\n\n\"data.bin\" (100 Bytes) successfully recombined!\n\n"
                "Done.\n",
            r.output);

  scratch_dir inner;
  write_set(100, 20, 2);
  write_file("data.r01", damaged);
  std::remove("data.b04");
  std::remove("data.b05");
  r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(12, r.exit_code);
  EXPECT_EQ(banner_en + "Recombining \"data.b01\"\n" +
                "\n\"data.r01\" is damaged: erased.\n" +
                "\n\nCouldn't create \"data.bin\"\n\nThe following parts are "
                "missing or have a bad CRC(*):\n"
                "\n 04  05 \n"
                "\n1 more part(s) needed: listed parts, or recovery parts 1\n"
                "(the sender makes them with: qx data.bin -5 -p 1 -pr 1).\n"
                "\nThe files with bad CRCs have been erased.\n\nGet the listed "
                "parts and try again!\n\n",
            r.output);
  EXPECT_EQ((names{"data.b01", "data.b02", "data.b03", "data.r02"}),
            list_files());
}

// Where a recovery part names the whole file's CRC, it checks a rebuild:
// a later part that holds the set's data but names another CRC of the file
// so far (another version's trailer) refutes nothing, while one that holds
// another version's data, its own CRCs sound, makes the rebuilt file
// another: that ends the run as a wrong whole-file CRC does, nothing is
// written and every file stays.
TEST_F(CombineRecovery, ARebuildIsCheckedByTheWholeFileCrc) {
  for (bool data_of_another : {false, true}) {
    SCOPED_TRACE(data_of_another);
    scratch_dir inner;
    reference_set ref = write_set(100, 20, 1);
    std::remove("data.b02");
    std::string data = ref.data(3);
    if (data_of_another) data[4] ^= 0x20;
    write_file("data.b03", reference_new_part(
                               reference_header_text(3, 5, 20, 100, "data.bin",
                                                     "20000310120000"),
                               data, 0x12345678));
    run_result r = run_in_process({"data.b01", "-sh"});
    if (data_of_another) {
      EXPECT_EQ(14, r.exit_code) << r.output;
      EXPECT_EQ(
          (names{"data.b01", "data.b03", "data.b04", "data.b05", "data.r01"}),
          list_files());
    } else {
      EXPECT_EQ(0, r.exit_code) << r.output;
      EXPECT_EQ((names{"data.bin"}), list_files());
      EXPECT_EQ(ref.source, read_file("data.bin"));
    }
  }
}

TEST_F(CombineRecovery, TheFirstPartMayBeTheOneLost) {
  reference_set ref = write_set(100, 20, 1);
  std::remove("data.b01");
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(ref.source, read_file("data.bin"));
  EXPECT_EQ((names{"data.bin"}), list_files());
}

// With part 1 gone, a recovery part of another file under the set's name
// is one voice against the four parts and the set's own recovery part:
// the set rebuilds from those, and the stranger stays.
TEST_F(CombineRecovery, AStrangerNamingTheSetErasesNoIntactPart) {
  reference_set ref = write_set(100, 20, 2);
  reference_set other{patterned(90, 5), 20, "other.bin", "20000310120000", 0};
  write_file("data.r01", reference_recovery_part(other, 1, 2));
  std::remove("data.b01");
  run_result r = run_in_process({"data.b01"}, true);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_NE(std::string::npos,
            r.output.find("\n\"data.r01\" is of another file: kept.\n"))
      << r.output;
  EXPECT_FALSE(file_exists("other.bin"));
  EXPECT_EQ(ref.source, read_file("data.bin"));
  EXPECT_EQ((names{"data.bin", "data.r01"}), list_files());
  EXPECT_EQ(reference_recovery_part(other, 1, 2), read_file("data.r01"));
}

// Headers that the part reader reads otherwise than they stand: a name in
// capitals, folded to lower case, and an empty time line, where it finds
// the signature's first word. Their recovery parts are of the set all the
// same, with part 1 there and with part 1 gone.
TEST_F(CombineRecovery, RecoveryPartsFitHeadersAsThePartsRead) {
  struct {
    const char* name;
    const char* timestamp;
    const char* rebuilt;
  } cases[] = {{"DATA.BIN", "20000310120000", "data.bin"},
               {"data.bin", "", "data.bin"},
               {"OTHER.TXT", "", "other.txt"}};
  for (const auto& c : cases) {
    for (const char* lost : {"data.b03", "data.b01"}) {
      SCOPED_TRACE(std::string(c.name) + " [" + c.timestamp + "] " + lost);
      scratch_dir inner;
      reference_set ref{patterned(100, 7), 20, c.name, c.timestamp, 0};
      for (unsigned k = 1; k <= 5; ++k)
        if (part_name(k) != lost)
          write_file(part_name(k), ref.new_style(static_cast<int>(k)));
      write_file("data.r01", reference_recovery_part(ref, 1, 1));
      run_result r = run_in_process({"data.b01"}, true);
      EXPECT_EQ(0, r.exit_code) << r.output;
      EXPECT_EQ((names{c.rebuilt}), list_files());
      EXPECT_EQ(ref.source, read_file(c.rebuilt));
    }
  }
}

// A file of a recovery part's name that is none, as another program's
// numbered volumes may be, is neither used nor touched.
TEST_F(CombineRecovery, AFileThatIsNoRecoveryPartStays) {
  reference_set ref = write_set(100, 20, 0);
  write_file("data.r01", "Rar!\x1a\x07 not ours");
  EXPECT_EQ(0, run_in_process({"data.b01", "-q"}).exit_code);
  EXPECT_EQ((names{"data.bin", "data.r01"}), list_files());
  EXPECT_EQ(ref.source, read_file("data.bin"));
}

TEST_F(CombineRecovery, KeepModeKeepsTheRecoveryParts) {
  reference_set ref = write_set(100, 20, 2);
  std::remove("data.b03");
  EXPECT_EQ(0, run_in_process({"data.b01", "-dp", "-q"}).exit_code);
  EXPECT_EQ(ref.source, read_file("data.bin"));
  EXPECT_EQ((names{"data.bin", "data.r01", "data.r02"}), list_files());
}

// Where the receiver holds every recovery part a split of the set can make
// (64, for 65 parts) and still lacks some, only parts can help.
TEST(CombineRecoveryRequest, NoRecoveryPartLeftToAskFor) {
  fixed_timezone tz{"UTC0"};
  scratch_dir dir;
  write_file("data.bin", patterned(65 * 5000, 4));
  ASSERT_EQ(0,
            run_in_process({"data.bin", "-5000", "-p", "64", "-q"}).exit_code);
  std::remove("data.bin");
  for (unsigned k = 1; k <= 65; ++k)
    ASSERT_EQ(0, std::remove(set_file_name("data", 'b', k).c_str()));
  run_result r = run_in_process({"data.b01", "-sh"});
  EXPECT_EQ(12, r.exit_code);
  EXPECT_NE(std::string::npos, r.output.find("[QX]:35 1\n[QX]:112 \n"))
      << r.output;
  EXPECT_EQ(64u, list_files().size());
}

}  // namespace
}  // namespace qx::testing
