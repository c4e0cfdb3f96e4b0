// End to end: what a split with the names of Windows writes for a source
// named beyond ASCII, byte for byte, and who reads the parts back as what.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixed_timezone.h"
#include "support/forwarding_file_system.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"
#include "support/windows_names.h"

namespace qx::testing {
namespace {

using names = std::vector<std::string>;

// write_file's date, 2023-11-14 22:13:20, in UTC, as a header's text and
// packed as DOS packs it: (43 << 9 | 11 << 5 | 14) << 16 | 22 << 11 |
// 13 << 5 | 20 / 2.
const std::string fixture_date = "20231114221320";
constexpr std::uint32_t fixture_dos_time = 0x576EB1AA;

names sorted(names list) {
  std::sort(list.begin(), list.end());
  return list;
}

class SplitWindowsNames : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  real_windows_names windows_;
  const std::string source_ = patterned(12000, 5);

  run_result split(const std::vector<std::string>& args) {
    return run_in_process(args, false, 952689600, &windows_.files());
  }
};

// Each source, cut in two, and what its parts are named and carry: the
// name cut to 8 characters and its extension to 4, in code page 850 where
// it can be, and for the parts' names reduced to 8.3 form by characters.
struct named_source {
  const char* source;
  const char* parts;   // their base name
  const char* header;  // the name as the header carries it
};

const named_source beyond_ascii[] = {
    // ü is 0x81 in code page 850.
    {"M\xC3\xBCller Bild.jpg", "m\xC3\xBCller_b", "M\x81ller B.jpg"},
    // ö 0x94, ß 0xE1.
    {"Gr\xC3\xB6\xC3\x9F"
     "e.txt",
     "gr\xC3\xB6\xC3\x9F"
     "e",
     "Gr\x94\xE1"
     "e.txt"},
    // É 0x90, lower-cased to é in the parts' names.
    {"\xC3\x89t\xC3\xA9.doc", "\xC3\xA9t\xC3\xA9", "\x90t\x82.doc"},
    // Code page 850 has no Omega (U+03A9): UTF-8, cut by characters.
    {"\xCE\xA9mega Stra\xC3\x9F"
     "e.txt",
     "\xCE\xA9mega_st", "\xCE\xA9mega St.txt"},
    // ß ü é in code page 850 would read as UTF-8: UTF-8 it stays.
    {"\xC3\x9F\xC3\xBC\xC3\xA9.txt", "\xC3\x9F\xC3\xBC\xC3\xA9",
     "\xC3\x9F\xC3\xBC\xC3\xA9.txt"},
    // ASCII as everywhere.
    {"Report.Text", "report", "Report.Tex"},
};

TEST_F(SplitWindowsNames, PartsAreNamedAndCarryTheNameByCharacters) {
  for (const named_source& c : beyond_ascii) {
    for (bool old_style : {false, true}) {
      SCOPED_TRACE(std::string(c.source) + (old_style ? " -o" : ""));
      scratch_dir inner;
      write_file(c.source, source_);
      std::vector<std::string> args{c.source, "-2", "-q"};
      if (old_style) args.push_back("-o");
      ASSERT_EQ(0, split(args).exit_code);
      const std::string base = c.parts;
      EXPECT_EQ(sorted({base + ".b01", base + ".b02", c.source}), list_files());
      const reference_set set{source_, 6000, c.header, fixture_date,
                              fixture_dos_time};
      for (int k = 1; k <= 2; ++k) {
        const std::string part =
            read_file(set_file_name(base, 'b', static_cast<unsigned>(k)));
        // Compared whole, shown only by the name the header carries.
        const std::string wanted =
            old_style ? set.old_style(k) : set.new_style(k);
        EXPECT_TRUE(wanted == part) << k << ": " << part.substr(0, 40);
      }
    }
  }
}

TEST_F(SplitWindowsNames, EachReceiverRebuildsTheFileUnderItsName) {
  // What qx on Windows names the file rebuilt from each set, and what a
  // receiver that keeps a header's bytes names it (qx on Linux: every byte
  // from 0x80 up a "_").
  struct {
    const char* source;
    const char* parts;
    const char* on_windows;
    const char* by_bytes;
  } cases[] = {
      {"M\xC3\xBCller Bild.jpg", "m\xC3\xBCller_b", "m\xC3\xBCller_b.jpg",
       "m_ller_b.jpg"},
      {"\xC3\x89t\xC3\xA9.doc", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9.doc",
       "_t_.doc"},
      {"\xCE\xA9mega Stra\xC3\x9F"
       "e.txt",
       "\xCE\xA9mega_st", "\xCE\xA9mega_st.txt", "__mega_s.txt"},
  };
  for (const auto& c : cases) {
    for (bool by_windows : {true, false}) {
      SCOPED_TRACE(std::string(c.source) + (by_windows ? "" : " by bytes"));
      scratch_dir inner;
      write_file(c.source, source_);
      ASSERT_EQ(0, split({c.source, "-2", "-q"}).exit_code);
      // Gone before the parts come back: on Windows "Été.doc" is "été.doc".
      const std::string source_name = c.source;
      std::filesystem::remove(std::filesystem::path(
          std::u8string(source_name.begin(), source_name.end())));
      // A forwarding file system has the default names: bytes.
      forwarding_file_system bytes_names(windows_.files());
      file_system& receiver = by_windows
                                  ? windows_.files()
                                  : static_cast<file_system&>(bytes_names);
      const std::string first = std::string(c.parts) + ".b01";
      ASSERT_EQ(
          0,
          run_in_process({first, "-q"}, false, 952689600, &receiver).exit_code);
      const std::string rebuilt = by_windows ? c.on_windows : c.by_bytes;
      EXPECT_EQ((names{rebuilt}), list_files());
      EXPECT_EQ(source_, read_file(rebuilt));
      EXPECT_EQ(fixture_mtime, get_mtime(rebuilt));
    }
  }
}

TEST_F(SplitWindowsNames, ADeviceNameGetsItsPartsUnderscored) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a file named aux.c, which Windows cannot hold";
#else
  // Cut where the source can be, the parts as Windows can hold them; the
  // header keeps the source's name.
  write_file("aux.c", source_);
  ASSERT_EQ(0, split({"aux.c", "-2", "-q"}).exit_code);
  EXPECT_EQ((names{"_aux.b01", "_aux.b02", "aux.c"}), list_files());
  const reference_set set{source_, 6000, "aux.c", fixture_date};
  EXPECT_TRUE(set.new_style(1) == read_file("_aux.b01"));
  EXPECT_TRUE(set.new_style(2) == read_file("_aux.b02"));
#endif
}

TEST_F(SplitWindowsNames, LinuxKeepsTheBytesItAlwaysWrote) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs the names of Linux, bytes";
#else
  // The name cut to 8 bytes, "Müller " (ü is two), each byte of ü a "_"
  // in the parts' names; the header the source's own bytes.
  write_file("M\xC3\xBCller Bild.jpg", source_);
  ASSERT_EQ(0,
            run_in_process({"M\xC3\xBCller Bild.jpg", "-2", "-q"}).exit_code);
  EXPECT_EQ((names{"M\xC3\xBCller Bild.jpg", "m__ller_.b01", "m__ller_.b02"}),
            list_files());
  const reference_set set{source_, 6000, "M\xC3\xBCller .jpg", fixture_date};
  EXPECT_TRUE(set.new_style(1) == read_file("m__ller_.b01"));
  EXPECT_TRUE(set.new_style(2) == read_file("m__ller_.b02"));
#endif
}

}  // namespace
}  // namespace qx::testing
