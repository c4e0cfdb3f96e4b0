// combine_parts over part sets in a file system in memory: what it shows in
// shell mode, its exit code, and every file it leaves.
#include "combine/combine_parts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/run_services.h"
#include "common/settings.h"
#include "support/fixed_timezone.h"
#include "support/memory_file_system.h"
#include "support/patterned.h"
#include "support/reference_parts.h"
#include "support/step_run.h"
#include "support/windows_names.h"

namespace qx {
namespace {

using testing::fixed_timezone;
using testing::memory_file_system;
using testing::patterned;
using testing::reference_crc32;
using testing::reference_header_text;
using testing::reference_new_part;
using testing::reference_set;
using testing::windows_names;
using files_map = std::map<std::string, std::string>;

struct combined {
  int exit_code = -1;
  std::string console;
};

// Combines the set demo.b01 ... in shell mode, as the driver hands it over.
combined combine_in_memory(file_system& fs, std::uint16_t options) {
  settings s;
  s.option_flags = static_cast<std::uint16_t>(OPT_DOS83 | OPT_SHELL | options);
  const testing::step_outcome step =
      testing::run_step(fs, print_mode_of(s), [&](run_services& run) {
        combine_parts(run, s, {"demo", "demo"});
      });
  return {step.exit_code.value_or(-1), step.console};
}

files_map files_in(const memory_file_system& fs) {
  files_map found;
  for (const auto& [name, content] : fs.files)
    found[name] = std::string(content->data.begin(), content->data.end());
  return found;
}

std::string names_of(const files_map& files) {
  std::string names;
  for (const auto& entry : files) names += entry.first + " ";
  return names;
}

std::optional<std::int64_t> time_of(const memory_file_system& fs,
                                    const std::string& name) {
  auto found = fs.files.find(name);
  if (found == fs.files.end()) return std::nullopt;
  return found->second->modification_time;
}

std::string with_byte_flipped(std::string part, std::size_t at) {
  part[at] = static_cast<char>(part[at] ^ 0x01);
  return part;
}

TEST(CombineParts, RebuildsOrListsWhatToFetchAgain) {
  fixed_timezone zone("UTC0");
  // 12000 bytes in parts of 5000, 5000 and 2000; 1999-01-02 03:04:06 in the
  // new style, 2001-02-03 04:05:06 in the DOS time of the old style's last
  // part.
  const reference_set set{patterned(12000, 5), 5000, "demo.txt",
                          "19990102030406", 0x2A4320A3};
  const std::string p1 = set.new_style(1), p2 = set.new_style(2),
                    p3 = set.new_style(3);
  // Byte 1000 of a part is in its data.
  const std::string bad2 = with_byte_flipped(p2, 1000);
  const std::string bad3 = with_byte_flipped(p3, 1000);
  // Part 3 intact in itself, but for a whole file of other bytes.
  const std::string other3 = reference_new_part(
      reference_header_text(3, 3, 5000, 12000, "demo.txt", "19990102030406"),
      set.data(3), reference_crc32(set.source) ^ 1u);
  const files_map new_set{{"demo.b01", p1}, {"demo.b02", p2}, {"demo.b03", p3}};
  const files_map old_set{{"demo.b01", set.old_style(1)},
                          {"demo.b02", set.old_style(2)},
                          {"demo.b03", set.old_style(3)}};
  const std::string done =
      "[QX]:107 \"demo.b01\"\n[QX]:109 \"demo.txt\" 12000\n[QX]:0 0\n\n";
  const std::string failed = "[QX]:107 \"demo.b01\"\n[QX]:110 \"demo.txt\"\n";
  struct {
    const char* what;
    files_map parts;
    std::uint16_t options;  // besides OPT_DOS83 and OPT_SHELL
    int exit_code;
    std::string console;
    files_map left;
    std::optional<std::int64_t> rebuilt_time;  // of demo.txt
  } cases[] = {
      {"a complete set",
       new_set,
       0,
       0,
       done,
       {{"demo.txt", set.source}},
       915246246},
      {"a complete old-style set",
       old_set,
       0,
       0,
       done,
       {{"demo.txt", set.source}},
       981173106},
      {"part 2 missing",
       {{"demo.b01", p1}, {"demo.b03", p3}},
       0,
       12,
       failed + "[QX]:12 \n[QX]:111  02 \n[QX]:112 \n[QX]:0 12\n\n",
       {{"demo.b01", p1}, {"demo.b03", p3}},
       std::nullopt},
      {"part 2 damaged",
       {{"demo.b01", p1}, {"demo.b02", bad2}, {"demo.b03", p3}},
       0,
       12,
       failed + "[QX]:12 \n[QX]:111  02*\n[QX]:112 \n[QX]:0 12\n\n",
       {{"demo.b01", p1}, {"demo.b03", p3}},
       std::nullopt},
      {"part 2 damaged, kept",
       {{"demo.b01", p1}, {"demo.b02", bad2}, {"demo.b03", p3}},
       OPT_KEEP,
       12,
       failed + "[QX]:12 \n[QX]:111  02*\n[QX]:112 \n[QX]:0 12\n\n",
       {{"demo.b01", p1}, {"demo.b02", bad2}, {"demo.b03", p3}},
       std::nullopt},
      // A line of two entries ends in a line break.
      {"part 2 missing, part 3 damaged",
       {{"demo.b01", p1}, {"demo.b03", bad3}},
       0,
       12,
       failed + "[QX]:12 \n[QX]:111  02 \n[QX]:111  03*\n[QX]:12 \n[QX]:112 \n"
                "[QX]:0 12\n\n",
       {{"demo.b01", p1}},
       std::nullopt},
      {"the whole file's CRC wrong",
       {{"demo.b01", p1}, {"demo.b02", p2}, {"demo.b03", other3}},
       0,
       14,
       "[QX]:107 \"demo.b01\"\n[QX]:108 \n[QX]:0 14\n\n",
       {{"demo.b01", p1}, {"demo.b02", p2}, {"demo.b03", other3}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    memory_file_system fs;
    for (const auto& [name, bytes] : c.parts) fs.put(name, bytes);
    combined r = combine_in_memory(fs, c.options);
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(c.console, r.console);
    // Nothing else is there: no temporary file, no part that should be gone.
    const files_map left = files_in(fs);
    EXPECT_EQ(names_of(c.left), names_of(left));
    EXPECT_TRUE(c.left == left);
    EXPECT_TRUE(fs.fresh.empty());
    EXPECT_EQ(c.rebuilt_time, time_of(fs, "demo.txt"));
  }
}

TEST(CombineParts, HeaderNameBecomesANameAsThePlatformReadsIt) {
  const std::string source = patterned(12000, 7);
  // The header's name is folded to lower case (it holds none) and reduced
  // to 8.3 form. By default each byte from 0x80 up is one "_"; read as
  // code page 850, 0x81 is ü, 0x9A Ü, 0x94 ö and 0xE1 ß, and the name
  // UTF-8 text, Ü lower-cased to ü (UTF-8 C3 BC). A name that is UTF-8
  // already stays UTF-8.
  struct {
    const char* header_name;
    bool code_page_850;
    const char* rebuilt;
  } cases[] = {
      {"M\x81LLER.TXT", false, "m_ller.txt"},
      {"M\x81LLER.TXT", true, "m\xC3\xBCller.txt"},
      {"M\x9ALLER.TXT", false, "m_ller.txt"},
      {"M\x9ALLER.TXT", true, "m\xC3\xBCller.txt"},
      {"Gr\x94\xE1"
       "e.doc",
       true,
       "gr\xC3\xB6\xC3\x9F"
       "e.doc"},
      {"M\xC3\x9CLLER.TXT", false, "m__ller.txt"},
      {"M\xC3\x9CLLER.TXT", true, "m\xC3\xBCller.txt"},
  };
  for (const auto& c : cases) {
    for (bool old_style : {false, true}) {
      SCOPED_TRACE(std::string(c.header_name) +
                   (c.code_page_850 ? " 850" : "") +
                   (old_style ? " old style" : ""));
      const reference_set set{source, 5000, c.header_name, "19990102030406",
                              0x2A4320A3};
      auto part = [&](int k) {
        return old_style ? set.old_style(k) : set.new_style(k);
      };
      const std::string rebuilt = c.rebuilt;
      for (bool complete : {true, false}) {
        memory_file_system memory;
        windows_names windows(memory);
        file_system& fs = c.code_page_850 ? static_cast<file_system&>(windows)
                                          : static_cast<file_system&>(memory);
        memory.put("demo.b01", part(1));
        if (complete) memory.put("demo.b02", part(2));
        memory.put("demo.b03", part(3));
        combined r = combine_in_memory(fs, 0);
        if (complete) {
          EXPECT_EQ(0, r.exit_code);
          EXPECT_EQ("[QX]:107 \"demo.b01\"\n[QX]:109 \"" + rebuilt +
                        "\" 12000\n[QX]:0 0\n\n",
                    r.console);
          EXPECT_EQ(rebuilt + " ", names_of(files_in(memory)));
          EXPECT_TRUE(files_in(memory)[rebuilt] == source);
        } else {
          EXPECT_EQ(12, r.exit_code);
          EXPECT_EQ("[QX]:107 \"demo.b01\"\n[QX]:110 \"" + rebuilt +
                        "\"\n[QX]:12 \n[QX]:111  02 \n[QX]:112 \n"
                        "[QX]:0 12\n\n",
                    r.console);
        }
      }
    }
  }
}

TEST(CombineParts, DefaultFileSystemKeepsHeaderBytes) {
  memory_file_system fs;
  const file_system& files = fs;
  EXPECT_EQ("M\x81LLER.TXT", files.name_from_header("M\x81LLER.TXT"));
  EXPECT_EQ(name_text::bytes, files.names());
}

}  // namespace
}  // namespace qx
