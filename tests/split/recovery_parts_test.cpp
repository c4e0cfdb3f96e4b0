// End to end: the recovery parts a split with -p writes beside its data
// parts, byte for byte, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/forwarding_file_system.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using namespace std::string_literals;
using names = std::vector<std::string>;

constexpr std::int64_t demo_mtime = 899566212;  // 1998-07-04 15:30:12 UTC

std::string hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X\n", value);
  return text;
}

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X\n", value);
  return text;
}

class RecoveryParts : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
};

TEST_F(RecoveryParts, TwoRecoveryPartsOfThreeOddSizedParts) {
  // 15001 bytes in three parts of 5001, 5001 and 4999 bytes: the code pads
  // every block to 5002 bytes, the last with three zeros.
  const std::string source = patterned(15001, 4242);
  write_file("rec.dat", source);
  set_mtime("rec.dat", demo_mtime);
  run_result r = run_in_process({"rec.dat", "-3", "-p", "2"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(banner_de +
                "Zerteile \"rec.dat\" in 03 (dez 3) Teile zu 5001 Bytes\n\n"
                "\n2 Wiederherstellungsteil(e) zu 5002 Bytes erzeugt."
                "\n\nFertig.\n",
            r.output);
  EXPECT_EQ(
      (names{"rec.b01", "rec.b02", "rec.b03", "rec.dat", "rec.r01", "rec.r02"}),
      list_files());
  reference_set ref{source, 5001, "rec.dat", "19980704153012"};
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(ref.new_style(k),
              read_file(set_file_name("rec", 'b', static_cast<unsigned>(k))));

  // Recovery block 0 is the XOR of the padded data blocks; block 1 the
  // reference's, worked out word by word in GF(2^16).
  std::string xor_data(5002, '\0');
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t b = 0; b < 5001 && i * 5001 + b < source.size(); ++b)
      xor_data[b] = static_cast<char>(xor_data[b] ^ source[i * 5001 + b]);
  const std::string second = reference_recovery_part(ref, 2, 2);
  const std::string data[] = {xor_data,
                              second.substr(second.size() - 9 - 5002, 5002)};
  // Slices: S0 = 5001 / (200 * 4) = 6, 5002 / 6 = 834 rounded up to 1024:
  // five slices, the last of 906 bytes of the recovery data, of 905 of a
  // whole data part and of 903 of the last one.
  auto slice_crcs = [](const std::string& block) {
    std::string crcs;
    for (std::size_t s = 0; s < 5; ++s) {
      const std::uint32_t crc =
          reference_crc32(block.substr(std::min(block.size(), s * 1024), 1024));
      for (int shift = 0; shift < 32; shift += 8)
        crcs += static_cast<char>((crc >> shift) & 0xFF);
    }
    return crcs;
  };
  std::string data_slices;
  for (std::size_t i = 0; i < 3; ++i)
    data_slices += slice_crcs(source.substr(i * 5001, 5001));
  const std::string whole = hex8(reference_crc32(source));
  for (unsigned j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    const std::string text = ">QXR2<\n0"s + std::to_string(j + 1) +
                             "\n02\n03\n5001\n15001\nrec.dat\n"
                             "19980704153012\n" +
                             whole + "1024\n.QX V2.00g (20000310)\n\0"s;
    const std::string table = data_slices + slice_crcs(data[j]);
    ASSERT_EQ(4u * 5 * 4, table.size());
    const std::string front = text + hex4(reference_crc16(text)) + table +
                              hex8(reference_crc32(table));
    const std::string part = front + data[j];
    EXPECT_EQ(part + hex8(reference_crc32(part)),
              read_file(set_file_name("rec", 'r', j + 1)));
    EXPECT_EQ(reference_recovery_part(ref, j + 1, 2),
              read_file(set_file_name("rec", 'r', j + 1)));
  }
}

TEST_F(RecoveryParts, SliceTablesOfShortLastPartsAndOfOneSlice) {
  // 10001 bytes in parts of 5000: slices of 1024 bytes, the last part of
  // one byte ending in its first slice, its other four past its end. 60000
  // bytes in twelve parts: S0 = 5000 / 2600 = 1, one slice and no table.
  struct {
    std::size_t size;
    std::size_t table_bytes;
  } cases[] = {{10001, 4 * 4 * 5}, {60000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    scratch_dir inner;
    const std::string source = patterned(c.size, 77);
    write_file("set.bin", source);
    set_mtime("set.bin", demo_mtime);
    ASSERT_EQ(0,
              run_in_process({"set.bin", "-5000", "-p", "2", "-q"}).exit_code);
    const reference_set ref{source, 5000, "set.bin", "19980704153012"};
    for (unsigned j = 1; j <= 2; ++j) {
      const std::string part = read_file(set_file_name("set", 'r', j));
      EXPECT_EQ(reference_recovery_part(ref, j, 2), part) << j;
      EXPECT_EQ(part.size(), reference_recovery_part(ref, j, 2, 1).size() + 1 +
                                 5 + c.table_bytes + 9)
          << j << ": the 2 of the magic, the slice size line, the table and "
          << "its CRC line";
    }
  }
}

TEST_F(RecoveryParts, EnglishAndShellReports) {
  write_file("rec.dat", patterned(20000, 1));
  run_result en = run_in_process({"rec.dat", "-4", "-p", "1", "-sh"}, true);
  EXPECT_EQ(0, en.exit_code);
  EXPECT_EQ(banner_shell +
                "[QX]:11 \"rec.dat\"\n[QX]:13 04 5000\n[QX]:27 1 5000\n"
                "[QX]:19 \n[QX]:0 0\n",
            en.output);
  scratch_dir inner;
  write_file("rec.dat", patterned(20000, 1));
  EXPECT_EQ(banner_en +
                "Splitting \"rec.dat\" into 04 (dec 4) parts of 5000 bytes\n\n"
                "\nCreated 4 recovery part(s) of 5000 bytes.\n\nDone.\n",
            run_in_process({"rec.dat", "-4", "-p", "4"}, true).output);
}

TEST_F(RecoveryParts, RefusedBeforeAnythingIsWritten) {
  write_file("big.txt", patterned(100000, 3));   // five parts of 20000
  write_file("many.txt", patterned(400000, 5));  // 80 parts with -5000
  const std::string count_refused_5 =
      "\nUnzulaessige Zahl von Wiederherstellungsteilen: -p nimmt 1 bis 5\n"
      "(hoechstens 64 und nicht mehr als Teile), -pr nur zusammen mit -p!\n";
  const std::string count_refused_64 =
      "\nUnzulaessige Zahl von Wiederherstellungsteilen: -p nimmt 1 bis 64\n"
      "(hoechstens 64 und nicht mehr als Teile), -pr nur zusammen mit -p!\n";
  const std::string old_style_refused =
      "\nWiederherstellungsteile gibt es nur zu Teilen im neuen Format\n"
      "(nicht mit -o und nicht fuer die ganze Datei)!\n";
  struct {
    std::vector<std::string> args;
    std::string message;
    int exit_code;
  } cases[] = {
      {{"big.txt", "-p", "0"}, count_refused_5, 16},
      {{"big.txt", "-p", "6"}, count_refused_5, 16},
      {{"big.txt", "-p", "two"}, count_refused_5, 16},
      {{"big.txt", "-p", "1a"}, count_refused_5, 16},
      {{"big.txt", "-p", "-q"}, count_refused_5, 16},
      {{"big.txt", "-p"}, count_refused_5, 16},
      {{"big.txt", "-pr", "1"}, count_refused_5, 16},
      {{"many.txt", "-5000", "-p", "65"}, count_refused_64, 16},
      {{"big.txt", "-p", "2", "-o"}, old_style_refused, 17},
      {{"big.txt", "-1", "-p", "1"}, old_style_refused, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    run_result r = run_in_process(c.args);
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(banner_de + c.message, r.output);
    EXPECT_EQ((names{"big.txt", "many.txt"}), list_files());
  }
  // In shell mode the refused count names the most allowed.
  run_result shell = run_in_process({"big.txt", "-sh", "-p", "9"});
  EXPECT_EQ(banner_shell + "[QX]:25 5\n[QX]:0 16\n\n", shell.output);
  EXPECT_EQ((names{"big.txt", "many.txt"}), list_files());
}

TEST_F(RecoveryParts, ARecoveryRangeThatSelectsNoneIsRefused) {
  // Four parts of 5000 bytes and three recovery parts: a -pr list that
  // names none of them writes nothing, where -r would take "0" and "zz"
  // for part 1.
  write_file("a.bin", patterned(20000, 7));
  const std::string planned =
      "Zerteile \"a.bin\" in 04 (dez 4) Teile zu 5000 Bytes\n\n"
      "\nErzeuge nur die gewuenschten Teile.\n"
      "Unzulaessige Zahl von Wiederherstellungsteilen: -p nimmt 1 bis 4\n"
      "(hoechstens 64 und nicht mehr als Teile), -pr nur zusammen mit -p!\n";
  const std::vector<std::string> lists[] = {
      {"-pr", "0"},  {"-pr", "zz"},  {"-pr", "-0"},  {"-pr", "0,x,-"},
      {"-pr", "4-"}, {"-pr", "9"},   {"-pr", "b04"}, {"-pr", ""},
      {"-pr", ","},  {"-pr", "--3"}, {"-pr"},
  };
  const std::vector<std::string> besides[] = {{}, {"-u"}, {"-r", "2"}};
  for (const auto& list : lists) {
    for (const auto& more : besides) {
      std::vector<std::string> args{"a.bin", "-5000", "-p", "3"};
      args.insert(args.end(), more.begin(), more.end());
      args.insert(args.end(), list.begin(), list.end());
      SCOPED_TRACE(::testing::PrintToString(args));
      run_result r = run_in_process(args);
      EXPECT_EQ(16, r.exit_code);
      EXPECT_EQ(banner_de + planned, r.output);
      EXPECT_EQ((names{"a.bin"}), list_files());
    }
  }
  run_result shell =
      run_in_process({"a.bin", "-5000", "-p", "3", "-pr", "zz", "-sh"});
  EXPECT_EQ(banner_shell +
                "[QX]:11 \"a.bin\"\n[QX]:13 04 5000\n[QX]:14 \n[QX]:25 4\n"
                "[QX]:0 16\n\n",
            shell.output);
  EXPECT_EQ((names{"a.bin"}), list_files());
}

TEST_F(RecoveryParts, SelectedRecoveryPartsAloneOrWithSelectedDataParts) {
  const std::string source = patterned(100000, 9);
  auto fresh_source = [&] {
    write_file("data.bin", source);
    set_mtime("data.bin", 952689600);  // 2000-03-10 12:00:00
  };
  const reference_set ref{source, 20000, "data.bin", "20000310120000"};
  auto expected = [&](unsigned j) {
    return reference_recovery_part(ref, j + 1, 3);
  };
  fresh_source();
  run_result again = run_in_process({"data.bin", "-p", "3", "-pr", "2"});
  EXPECT_EQ(0, again.exit_code);
  EXPECT_EQ(banner_de +
                "Zerteile \"data.bin\" in 05 (dez 5) Teile zu 20000 Bytes\n\n"
                "\nErzeuge nur die gewuenschten Teile."
                "\n1 Wiederherstellungsteil(e) zu 20000 Bytes erzeugt."
                "\n\nFertig.\n",
            again.output);
  EXPECT_EQ((names{"data.bin", "data.r02"}), list_files());
  EXPECT_EQ(expected(1), read_file("data.r02"));

  scratch_dir with_data;
  fresh_source();
  ASSERT_EQ(
      0, run_in_process({"data.bin", "-p", "3", "-pr", "1,3", "-r", "2", "-q"})
             .exit_code);
  EXPECT_EQ((names{"data.b02", "data.bin", "data.r01", "data.r03"}),
            list_files());
  EXPECT_EQ(expected(0), read_file("data.r01"));
  EXPECT_EQ(expected(2), read_file("data.r03"));
  EXPECT_EQ(ref.new_style(2), read_file("data.b02"));

  // A range beyond the count selects no recovery part: refused, as -r
  // beyond the part count is.
  scratch_dir none;
  fresh_source();
  run_result beyond =
      run_in_process({"data.bin", "-p", "3", "-pr", "4-", "-sh"});
  EXPECT_EQ(16, beyond.exit_code);
  EXPECT_NE(std::string::npos, beyond.output.find("[QX]:25 5\n[QX]:0 16\n"));
  EXPECT_EQ((names{"data.bin"}), list_files());
}

TEST_F(RecoveryParts, LaterRecoveryPartsOfVersion2GoWithThoseOfVersion1) {
  // An older qx made recovery parts 1 and 2 of three; this one adds the
  // third, and the set is rebuilt from all of them with three parts lost.
  const std::string source = patterned(100000, 12);
  write_file("data.bin", source);
  set_mtime("data.bin", 952689600);  // 2000-03-10 12:00:00
  const reference_set ref{source, 20000, "data.bin", "20000310120000"};
  ASSERT_EQ(0, run_in_process({"data.bin", "-q"}).exit_code);
  for (unsigned j = 1; j <= 2; ++j)
    write_file(set_file_name("data", 'r', j),
               reference_recovery_part(ref, j, 3, 1));
  ASSERT_EQ(
      0, run_in_process({"data.bin", "-p", "3", "-pr", "3", "-q"}).exit_code);
  EXPECT_EQ(reference_recovery_part(ref, 3, 3), read_file("data.r03"));
  EXPECT_EQ(">QXR<\n", read_file("data.r01").substr(0, 6));
  EXPECT_EQ(">QXR2<\n", read_file("data.r03").substr(0, 7));
  for (const char* lost : {"data.bin", "data.b01", "data.b03", "data.b05"})
    ASSERT_EQ(0, std::remove(lost));
  run_result r = run_in_process({"data.b01", "-q"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(source, read_file("data.bin"));
  EXPECT_EQ((names{"data.bin"}), list_files());
}

TEST_F(RecoveryParts, TheCombineRebuildsAsManyLostPartsFromThem) {
  // Ten parts and three recovery parts; the second, a middle and the last
  // part lost, and the source gone.
  const std::string source = patterned(123457, 21);
  write_file("trip.dat", source);
  ASSERT_EQ(0, run_in_process({"trip.dat", "-10", "-p", "3", "-q"}).exit_code);
  for (const char* lost : {"trip.dat", "trip.b02", "trip.b05", "trip.b0a"})
    ASSERT_EQ(0, std::remove(lost));
  run_result r = run_in_process({"trip.b01", "-q"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(source, read_file("trip.dat"));
}

TEST_F(RecoveryParts, RecoveryPartNamedLikeTheSourceIsRefused) {
  // "qx x.r01 -p 1" would put its first recovery part over its source.
  write_file("x.r01", patterned(30000, 2));
  run_result r = run_in_process({"x.r01", "-p", "1", "-q"});
  EXPECT_EQ(7, r.exit_code);
  EXPECT_EQ(patterned(30000, 2), read_file("x.r01"));
  EXPECT_EQ((names{"x.r01"}), list_files());
}

// A disk on which the source changes once its last data part is in place:
// the recovery pass reads other bytes than the data parts hold.
class source_changing_file_system final : public forwarding_file_system {
 public:
  source_changing_file_system(file_system& inner, std::string last_part,
                              std::string source)
      : forwarding_file_system(inner),
        last_part_(std::move(last_part)),
        source_(std::move(source)) {}

  // Every output is named from the start, so that each takes its place by
  // a rename.
  std::unique_ptr<file> create_transient(const std::string&) override {
    errno = EOPNOTSUPP;
    return nullptr;
  }

  bool rename(const std::string& from, const std::string& to) override {
    const bool done = forwarding_file_system::rename(from, to);
    if (to == last_part_) {
      std::string changed = read_file(source_);
      changed[changed.size() / 2] ^= 1;
      write_file(source_, changed);
    }
    return done;
  }

 private:
  std::string last_part_;
  std::string source_;
};

TEST_F(RecoveryParts, SourceChangedBetweenThePassesLeavesNoRecoveryPart) {
  const std::string source = patterned(60000, 11);
  write_file("data.bin", source);
  native_file_system real;
  source_changing_file_system files(real, "data.b03", "data.bin");
  run_result r =
      run_in_process({"data.bin", "-3", "-p", "2"}, false, 952689600, &files);
  EXPECT_EQ(1, r.exit_code);
  EXPECT_NE(std::string::npos,
            r.output.find("\nKann \"data.bin\" nicht finden.\n"));
  // The data parts stay; no recovery part and no temporary file is left.
  EXPECT_EQ((names{"data.b01", "data.b02", "data.b03", "data.bin"}),
            list_files());
}

}  // namespace
}  // namespace qx::testing
