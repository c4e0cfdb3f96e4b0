#include "common/progress_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

TEST(ProgressText, ByteAmountsInBinaryUnitsWithTenthsCutOff) {
  struct {
    std::int64_t bytes;
    std::string english;
    std::string german;
  } cases[] = {
      {0, "0 B", "0 B"},
      {1023, "1023 B", "1023 B"},
      {1024, "1.0 KiB", "1,0 KiB"},
      {1536, "1.5 KiB", "1,5 KiB"},
      // 1023.999 KiB: tenths are cut off, so the unit never shows 1024.
      {1048575, "1023.9 KiB", "1023,9 KiB"},
      {1048576, "1.0 MiB", "1,0 MiB"},
      {20 * 1048576 + 104858, "20.1 MiB", "20,1 MiB"},
      {1073741824, "1.0 GiB", "1,0 GiB"},
      {2147483647, "1.9 GiB", "1,9 GiB"},
      {-5, "0 B", "0 B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.english, byte_amount(c.bytes, false)) << c.bytes;
    EXPECT_EQ(c.german, byte_amount(c.bytes, true)) << c.bytes;
  }
}

TEST(ProgressText, StageBytesOfTheTotalAndRate) {
  constexpr std::int64_t mib = 1048576;
  struct {
    progress_view view;
    std::string english;
    std::string german;
  } cases[] = {
      {{progress_stage::splitting, 20 * mib, 80 * mib, 2000},
       "Splitting: 20.0 MiB of 80.0 MiB (25%), 10.0 MiB/s",
       "Zerteile: 20,0 MiB von 80,0 MiB (25 %), 10,0 MiB/s"},
      {{progress_stage::upload_file, 3 * mib, 4 * mib, 1000},
       "Writing the upload file: 3.0 MiB of 4.0 MiB (75%), 3.0 MiB/s",
       "Schreibe Upload-Datei: 3,0 MiB von 4,0 MiB (75 %), 3,0 MiB/s"},
      // In the stage's first quarter second no rate yet.
      {{progress_stage::recovery_parts, 512, 4096, 249},
       "Recovery parts: 512 B of 4.0 KiB (12%)",
       "Wiederherstellungsteile: 512 B von 4,0 KiB (12 %)"},
      {{progress_stage::checking, 6 * mib, 6 * mib, 250},
       "Checking parts: 6.0 MiB of 6.0 MiB (100%), 24.0 MiB/s",
       "Pruefe Teile: 6,0 MiB von 6,0 MiB (100 %), 24,0 MiB/s"},
      // A block read from two copies: never more than the whole, the rate
      // counts every byte read.
      {{progress_stage::checking_recovery, 3 * mib, 2 * mib, 1000},
       "Checking recovery parts: 2.0 MiB of 2.0 MiB (100%), 3.0 MiB/s",
       "Pruefe Wiederherstellungsteile: 2,0 MiB von 2,0 MiB (100 %), 3,0 "
       "MiB/s"},
      // A total not known: the bytes alone.
      {{progress_stage::rebuilding, 1536, 0, 500},
       "Rebuilding lost parts: 1.5 KiB, 3.0 KiB/s",
       "Erzeuge verlorene Teile neu: 1,5 KiB, 3,0 KiB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.english, progress_text(c.view, false));
    EXPECT_EQ(c.german, progress_text(c.view, true));
  }
}

// The longest figures a file qx can cut gives (at most 2147483647 bytes,
// every amount with four digits before its point) leave the line within
// 79 columns in every stage and both languages.
TEST(ProgressText, FitsEightyColumns) {
  const std::int64_t longest_amount = 1023 * std::int64_t{1048576};
  for (int stage = 0; stage <= static_cast<int>(progress_stage::rebuilding);
       ++stage)
    for (bool german : {false, true}) {
      const progress_view view{static_cast<progress_stage>(stage),
                               longest_amount, longest_amount, 1000};
      EXPECT_LE(progress_text(view, german).size(), 79u)
          << progress_text(view, german);
    }
}

}  // namespace
}  // namespace qx
