// Parts written by someone else: whatever their headers say, the rebuilt
// file lands only in the current directory (or the -u one) under a name
// reduced to 8.3 form, and no file outside is read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/native_file_system.h"
#include "support/faulty_file_system.h"
#include "support/patterned.h"
#include "support/posix_on_windows.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx::testing {
namespace {

using namespace std::string_literals;
using names = std::vector<std::string>;
using part_files = std::vector<std::pair<std::string, std::string>>;

const std::string data = patterned(12000, 3);

// A set of data.b01 and data.b02 whose headers name the file name.
part_files two_parts(const std::string& name) {
  reference_set ref{data, 6000, name, ""};
  return {{"data.b01", ref.new_style(1)}, {"data.b02", ref.new_style(2)}};
}

// Whether a path the run used stays inside the current directory.
bool inside(const std::string& path) {
  if (path.empty()) return true;
  if (path[0] == '/' || path[0] == '\\') return false;
  std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  return normal.empty() || *normal.begin() != "..";
}

// Every file below the current directory, with sub-directories.
names tree() {
  names found;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    if (!e.is_directory())
      found.push_back(
          std::filesystem::relative(e.path(), ".").generic_string());
  std::sort(found.begin(), found.end());
  return found;
}

class HostileParts : public ::testing::Test {
 protected:
  scratch_dir outer_;
  // The run works one level down, beside files it must never touch.
  void SetUp() override {
    write_file("x", "outside");
    write_file("passwd", "outside");
    ASSERT_EQ(0, ::mkdir("work", 0755));
    ASSERT_EQ(0, ::chdir("work"));
    ASSERT_EQ(0, ::mkdir("out", 0755));
  }
  void TearDown() override {
    EXPECT_EQ(0, ::chdir(outer_.path().c_str()));
    EXPECT_TRUE(read_file("x") == "outside") << "x was written";
    EXPECT_TRUE(read_file("passwd") == "outside") << "passwd was written";
    EXPECT_EQ((names{"passwd", "work", "x"}), list_files());
  }
};

TEST_F(HostileParts, ResultStaysInsideUnderAReducedName) {
  const std::string long_name = std::string(296, 'n') + ".txt";
  const std::string high_bytes = "\x80\xfe\xff\xa0.\xe4\xf6";
  struct {
    const char* what;
    part_files parts;
    std::vector<std::string> options;
    int exit_code;
    names after;  // everything below the working directory
  } cases[] = {
    {"parent", two_parts("../x"), {}, 0, {"x"}},
    {"parent in -u", two_parts("../../x"), {"-u", "out/"}, 0, {"out/x"}},
    {"absolute", two_parts("/etc/passwd"), {}, 0, {"passwd"}},
    {"absolute in -u",
     two_parts("/etc/passwd"),
     {"-u", "out/"},
     0,
     {"out/passwd"}},
    {"dos path",
     two_parts("c:\\..\\..\\autoexec.bat"),
     {},
     0,
     {"autoexec.bat"}},
    {"sub-directories", two_parts("a/b/c"), {}, 0, {"c"}},
    {"control characters",
     two_parts("\x01\x1b[2J\x7f.\x07\x08"),
     {},
     0,
     {"___2j_.__"}},
    {"bytes 0x80-0xFF", two_parts(high_bytes), {}, 0, {"____.__"}},
    // The name line is cut to 279 characters, the extension with it.
    {"300 characters", two_parts(long_name), {}, 0, {"nnnnnnnn"}},
    // The name of a directory: the rename fails and the parts stay.
    {"a directory", two_parts("out"), {}, 7, {"data.b01", "data.b02"}},
    // The rebuilt file may take a part's name once every part is read.
    {"a part's name", two_parts("data.b02"), {}, 0, {"data.b02"}},
#if !defined(_WIN32)
    // On Windows only a POSIX-style rename (Windows 10 1809 and later, on
    // NTFS; not wine) replaces a file the run holds open, as it holds the
    // first part; elsewhere the rename fails and the parts stay.
    {"the first part's name", two_parts("DATA.B01"), {}, 0, {"data.b01"}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : c.parts) write_file(name, bytes);
    native_file_system real;
    faulty_file_system logged(real);
    std::vector<std::string> args{"data.b01", "-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    run_result r = run_in_process(args, false, 0, &logged);
    EXPECT_EQ(c.exit_code, r.exit_code);
    for (const op_record& rec : logged.log()) {
      EXPECT_TRUE(inside(rec.path)) << op_name(rec.kind) << " " << rec.path;
      EXPECT_TRUE(inside(rec.to)) << op_name(rec.kind) << " " << rec.to;
    }
    EXPECT_EQ(c.after, tree());
    if (c.exit_code == 0) {
      EXPECT_EQ(data, read_file(c.after[0]));
    }
    for (const auto& name : tree()) std::filesystem::remove(name);
  }
}

TEST_F(HostileParts, ForgedDuplicatedForeignAndLengthenedParts) {
  reference_set ref{data, 6000, "data.bin", "20000310120000"};
  reference_set other{patterned(12000, 9), 6000, "data.bin", "20000310120000"};
  reference_set old_ref{data, 6000, "data.bin", "", 0x286A6000};
  reference_set old_thirds{data, 4000, "data.bin", "", 0x286A6000};
  auto forged_first = [](long split_size, long total, unsigned count) {
    std::string d = patterned(6000, 3).substr(0, 6000);
    return reference_new_part(
        reference_header_text(1, count, split_size, total, "data.bin", ""), d,
        reference_crc32(d));
  };
  struct {
    const char* what;
    part_files parts;
    int exit_code;
    names after;
  } cases[] = {
      // Bytes behind a new-style trailer are not part of the data.
      {"new style lengthened",
       {{"data.b01", ref.new_style(1) + "trailing junk"},
        {"data.b02", ref.new_style(2) + std::string(5000, '\0')}},
       0,
       {"data.bin"}},
      // An old-style part's data runs to its end: the CRC catches them.
      {"old style lengthened",
       {{"data.b01", old_ref.old_style(1)},
        {"data.b02", old_ref.old_style(2) + "x"}},
       12,
       {"data.b01"}},
      // A second part 1 under part 2's name is part 1, not a stranger: it
      // stays, and part 2 is missing.
      {"duplicated part",
       {{"data.b01", ref.new_style(1)}, {"data.b02", ref.new_style(1)}},
       12,
       {"data.b01", "data.b02"}},
      // Same name, time and sizes: only the whole-file CRC tells.
      {"later part of another set",
       {{"data.b01", ref.new_style(1)}, {"data.b02", other.new_style(2)}},
       14,
       {"data.b01", "data.b02"}},
      {"valid CRC, split size at the limit",
       {{"data.b01", forged_first(2147483647, 2147483647, 1)}},
       12,
       {}},
      // A length that no count and size can hold names no file: refused as
      // a damaged first header is, and kept.
      {"valid CRC, negative length",
       {{"data.b01", forged_first(6000, -5, 1)}},
       13,
       {"data.b01"}},
      // Behind an old-style first part a new-style part is held to the
      // rules of a first part too: a split size of 0 is no part of the set.
      // Its header has no name and no time line, as the old style has none.
      {"old style, then new style with split size 0",
       {{"data.b01", old_ref.old_style(1)},
        {"data.b02", reference_new_part(">QX<\n02\n02\n0\n0\n", "12345",
                                        reference_crc32("12345"))}},
       12,
       {"data.b01"}},
      // Not as the last part either: an empty middle part of split size 0
      // with a matching trailer would leave its 4000 bytes out of a file
      // that passes as rebuilt.
      {"old style, then an empty new-style middle part of split size 0",
       {{"data.b01", old_thirds.old_style(1)},
        {"data.b02", reference_new_part(">QX<\n02\n03\n0\n0\n", "",
                                        reference_crc32(old_thirds.data(1)))},
        {"data.b03", old_thirds.old_style(3)}},
       12,
       {"data.b01", "data.b03"}},
      {"valid CRC, 255 parts announced",
       {{"data.b01", forged_first(6000, 12000, 255)}},
       13,
       {"data.b01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : c.parts) write_file(name, bytes);
    native_file_system real;
    faulty_file_system logged(real);
    run_result r = run_in_process({"data.b01", "-q"}, false, 0, &logged);
    EXPECT_EQ(c.exit_code, r.exit_code);
    for (const op_record& rec : logged.log()) {
      EXPECT_TRUE(inside(rec.path) && inside(rec.to)) << rec.path;
    }
    EXPECT_EQ(c.after, tree());
    if (c.exit_code == 0) {
      EXPECT_EQ(data, read_file("data.bin"));
    }
    for (const auto& name : tree()) std::filesystem::remove(name);
  }
}

// With part 1 gone a recovery part names the set: its name is reduced as
// a part's is, and the file lands where the same name in part 1 puts it.
TEST_F(HostileParts, RecoveryPartsNameTheFileAsPartsDo) {
  struct {
    const char* header_name;
    std::vector<std::string> options;
    names after;  // everything below the working directory
  } cases[] = {
      {"data.bin", {}, {"data.bin"}},
      {"../x", {}, {"x"}},
      {"../../x", {"-u", "out/"}, {"out/x"}},
      {"/etc/passwd", {}, {"passwd"}},
      {"/etc/passwd", {"-u", "out/"}, {"out/passwd"}},
      {"c:\\..\\..\\autoexec.bat", {}, {"autoexec.bat"}},
      {"a/b/c", {}, {"c"}},
      {"sub/../../x.txt", {}, {"x.txt"}},
      {"\x01\x1b[2J\x7f.\x07\x08", {}, {"___2j_.__"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header_name);
    const reference_set ref{data, 6000, c.header_name, ""};
    for (bool by_recovery : {false, true}) {
      SCOPED_TRACE(by_recovery ? "named by data.r01" : "named by data.b01");
      write_file("data.b02", ref.new_style(2));
      if (by_recovery)
        write_file("data.r01", reference_recovery_part(ref, 1, 1));
      else
        write_file("data.b01", ref.new_style(1));
      native_file_system real;
      faulty_file_system logged(real);
      std::vector<std::string> args{"data.b01"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      run_result r = run_in_process(args, true, 0, &logged);
      EXPECT_EQ(0, r.exit_code) << r.output;
      for (const op_record& rec : logged.log()) {
        EXPECT_TRUE(inside(rec.path)) << op_name(rec.kind) << " " << rec.path;
        EXPECT_TRUE(inside(rec.to)) << op_name(rec.kind) << " " << rec.to;
      }
      EXPECT_EQ(c.after, tree());
      if (!c.after.empty() && file_exists(c.after[0])) {
        EXPECT_EQ(data, read_file(c.after[0]));
      }
      for (const auto& name : tree()) std::filesystem::remove(name);
    }
  }
}

// A link under the temporary name stays as it is, and is neither followed
// nor removed; a link under the target name is replaced, not followed.
TEST_F(HostileParts, LinksUnderTheTemporaryAndTargetNamesAreNotFollowed) {
  QX_SKIP_ON_WINDOWS("symbolic links");
  for (const auto& [name, bytes] : two_parts("data.bin"))
    write_file(name, bytes);
  ASSERT_EQ(0, ::symlink("../x", "data.$in"));
  ASSERT_EQ(0, ::symlink("../passwd", "data.bin"));
  EXPECT_EQ(0, run_in_process({"data.b01", "-q"}).exit_code);
  EXPECT_EQ((names{"data.$in", "data.bin", "out"}), list_files());
  struct stat st;
  ASSERT_EQ(0, ::lstat("data.bin", &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(data, read_file("data.bin"));
  ASSERT_EQ(0, ::lstat("data.$in", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::filesystem::remove("data.bin");
  std::filesystem::remove("data.$in");
}

}  // namespace
}  // namespace qx::testing
