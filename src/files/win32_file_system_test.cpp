// What the Win32 file services do that a POSIX system does not: names in
// either case and either separator, drive letters, names beyond MAX_PATH,
// UTF-8 names as UTF-16 ones, files that Windows keeps from being renamed
// or removed. Built for Windows only, and run there (or under wine).
#include "files/win32_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/lookup.h"
#include "files/path_parts.h"
#include "support/console_text.h"
#include "support/fixed_timezone.h"
#include "support/reference_parts.h"
#include "support/run_capture.h"
#include "support/scratch_dir.h"

namespace qx {
namespace {

using namespace qx::testing;
using names = std::vector<std::string>;

// The scratch folder's absolute name, drive letter first ("C:\...\").
std::string here() {
  std::u8string full = std::filesystem::current_path().u8string();
  return std::string(full.begin(), full.end()) + "\\";
}

TEST(Win32FileSystem, OneFileUnderEverySpellingOfItsName) {
  scratch_dir scratch;
  win32_file_system files;
  ASSERT_EQ(0, ::mkdir("a", 0777));
  write_file("a/b.txt", "x");
  const std::string full = here() + "a\\b.txt";
  ASSERT_EQ(':', full[1]) << full;
  auto id = files.identity("a/b.txt");
  ASSERT_TRUE(id);
  for (const std::string& name :
       {std::string("a\\b.txt"), std::string("A/B.TXT"), full,
        std::string(".\\a\\..\\a\\B.txt")})
    EXPECT_EQ(id, files.identity(name)) << name;
  std::unique_ptr<file> open = files.open_read("A\\B.TXT");
  ASSERT_TRUE(open);
  EXPECT_EQ(id, open->identity());
  write_file("other.txt", "x");
  EXPECT_NE(id, files.identity("other.txt"));
}

TEST(Win32FileSystem, RefusesWhatIsNoFileToRead) {
  scratch_dir scratch;
  win32_file_system files;
  ASSERT_EQ(0, ::mkdir("dir", 0777));
  errno = 0;
  EXPECT_FALSE(files.open_read("dir"));
  EXPECT_EQ(EISDIR, errno);
  errno = 0;
  EXPECT_FALSE(files.open_read("NUL"));  // a device
  EXPECT_EQ(EINVAL, errno);
  errno = 0;
  EXPECT_FALSE(files.open_read("missing.txt"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(entry_kind::directory, files.kind("dir"));
  EXPECT_EQ(entry_kind::directory, files.kind(""));
  EXPECT_FALSE(files.kind("missing.txt"));
}

TEST(Win32FileSystem, CreateNewFailsWithEexistOnAnyCase) {
  scratch_dir scratch;
  win32_file_system files;
  write_file("Taken.TXT", "x");
  errno = 0;
  EXPECT_FALSE(files.create_new("taken.txt"));
  EXPECT_EQ(EEXIST, errno);
  ASSERT_EQ(0, ::mkdir("dir", 0777));
  errno = 0;
  EXPECT_FALSE(files.create_new("dir"));
  EXPECT_EQ(EEXIST, errno);
}

TEST(Win32FileSystem, WritesReadsAndTimesAFile) {
  scratch_dir scratch;
  win32_file_system files;
  std::unique_ptr<file> f = files.create_new("t.bin");
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->write("abcdef", 6));
  ASSERT_TRUE(f->write_at(2, "XY", 2));
  ASSERT_TRUE(f->write("gh", 2));  // behind what write wrote, not write_at
  EXPECT_EQ(8, f->size());
  char got[16] = {};
  EXPECT_EQ(5, f->read_at(3, got, sizeof got));
  EXPECT_EQ("Yefgh", std::string(got, 5));
  EXPECT_EQ(0, f->read_at(8, got, sizeof got));
  EXPECT_EQ(0, f->read_at(1000, got, sizeof got));
  // 2000-03-10 12:00:00 UTC.
  ASSERT_TRUE(f->set_modification_time(952689600));
  EXPECT_EQ(952689600, f->modification_time());
  ASSERT_TRUE(f->sync());
  ASSERT_TRUE(f->close());
  EXPECT_EQ("abXYefgh", read_file("t.bin"));
  EXPECT_EQ(952689600, get_mtime("t.bin"));
}

// The lock covers no byte a reader asks for: another handle reads the
// locked file, and a second lock on another handle waits.
TEST(Win32FileSystem, LockLeavesTheFileReadable) {
  scratch_dir scratch;
  win32_file_system files;
  write_file("p.b01", "part");
  std::unique_ptr<file> held = files.open_read("p.b01");
  ASSERT_TRUE(held);
  ASSERT_TRUE(held->lock());
  std::unique_ptr<file> other = files.open_read("p.b01");
  ASSERT_TRUE(other);
  char got[4];
  EXPECT_EQ(4, other->read_at(0, got, 4));
  HANDLE h = CreateFileW(L"p.b01", GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  OVERLAPPED where{};
  where.Offset = 0xFFFFFFFE;
  where.OffsetHigh = 0x7FFFFFFF;
  EXPECT_FALSE(LockFileEx(
      h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where));
  errno = 0;
  EXPECT_FALSE(other->try_lock());
  EXPECT_EQ(EWOULDBLOCK, errno);
  held.reset();  // closing releases it
  EXPECT_TRUE(LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                         0, 1, 0, &where));
  CloseHandle(h);
  other.reset();
  std::unique_ptr<file> again = files.open_read("p.b01");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->try_lock());
}

// A transient file has its name from the start, marked for deletion: no
// other file takes that name, and it goes when closed unless kept first,
// which it is under that name only.
TEST(Win32FileSystem, TransientFilesGoUnlessKept) {
  scratch_dir scratch;
  win32_file_system files;
  write_file("taken", "mine");
  errno = 0;
  EXPECT_FALSE(files.create_transient("TAKEN"));
  EXPECT_EQ(EEXIST, errno);
  std::unique_ptr<file> gone = files.create_transient("gone");
  ASSERT_TRUE(gone);
  ASSERT_TRUE(gone->write("lost", 4));
  errno = 0;
  EXPECT_FALSE(files.create_new("gone"));
  EXPECT_EQ(EEXIST, errno);
  gone.reset();
  EXPECT_EQ(names{"taken"}, list_files());

  std::unique_ptr<file> kept = files.create_transient("meant");
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->write("data", 4));
  errno = 0;
  EXPECT_FALSE(kept->keep("other"));
  EXPECT_EQ(EINVAL, errno);
  EXPECT_TRUE(kept->keep("meant"));
  ASSERT_TRUE(kept->close());
  EXPECT_EQ("data", read_file("meant"));
  EXPECT_EQ("mine", read_file("taken"));
}

TEST(Win32FileSystem, OpenReadUnfollowedOpensAFile) {
  scratch_dir scratch;
  win32_file_system files;
  write_file("a", "x");
  EXPECT_TRUE(files.open_read_unfollowed("a"));
  errno = 0;
  EXPECT_FALSE(files.open_read_unfollowed("missing"));
  EXPECT_EQ(ENOENT, errno);
}

TEST(Win32FileSystem, RenameReplacesAndListsGiveNamesAsStored) {
  scratch_dir scratch;
  win32_file_system files;
  write_file("new.tmp", "new");
  write_file("Old.Dat", "old");
  ASSERT_TRUE(files.rename("new.tmp", "Old.Dat"));
  EXPECT_EQ("new", read_file("Old.Dat"));
  ASSERT_EQ(0, ::mkdir("sub", 0777));
  auto entries = files.list_directory("");
  ASSERT_TRUE(entries);
  names listed;
  for (const directory_entry& e : *entries)
    listed.push_back(e.name + (e.kind == entry_kind::directory ? "/" : ""));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((names{"Old.Dat", "sub/"}), listed);
  EXPECT_EQ("Old.Dat", find_first(files, "OLD.DAT"));
  EXPECT_EQ("Old.Dat", find_first(files, "o*.d?t"));
  EXPECT_EQ(".\\Old.Dat", find_existing(files, ".\\Old.Dat"));
  ASSERT_TRUE(files.remove("old.dat"));
  EXPECT_EQ((names{"sub"}), list_files());
}

// UTF-8 inside, UTF-16 outside: the file that create_new makes has the
// name's characters, and listing gives them back.
TEST(Win32FileSystem, Utf8NamesAreTheirCharactersOnDisk) {
  scratch_dir scratch;
  win32_file_system files;
  const std::string name =
      "Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x82\xAC.txt";  // Größe €
  std::unique_ptr<file> f = files.create_new(name);
  ASSERT_TRUE(f);
  f->close();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"Gr\u00F6\u00DFe \u20AC.txt", &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  FindClose(search);
  EXPECT_EQ(std::wstring(L"Gr\u00F6\u00DFe \u20AC.txt"), found.cFileName);
  auto entries = files.list_directory(".");
  ASSERT_TRUE(entries);
  ASSERT_EQ(1u, entries->size());
  EXPECT_EQ(name, (*entries)[0].name);
  errno = 0;
  EXPECT_FALSE(files.open_read("bad\xFF.txt"));  // no UTF-8
  EXPECT_EQ(EILSEQ, errno);
}

// A name longer than MAX_PATH (260) is reached, relative or absolute.
TEST(Win32FileSystem, NamesBeyondMaxPath) {
  scratch_dir scratch;
  win32_file_system files;
  std::string dir;
  for (int i = 0; i < 5; ++i) {
    dir += std::string(60, static_cast<char>('a' + i));
    ASSERT_TRUE(std::filesystem::create_directory(
        L"\\\\?\\" + std::filesystem::absolute(dir).wstring()));
    dir += "\\";
  }
  const std::string name = dir + "long.txt";
  ASSERT_GT(name.size(), 300u);
  std::unique_ptr<file> f = files.create_new(name);
  ASSERT_TRUE(f) << errno;
  ASSERT_TRUE(f->write("deep", 4));
  ASSERT_TRUE(f->close());
  EXPECT_EQ(entry_kind::regular, files.kind(name));
  EXPECT_EQ(files.identity(name), files.identity(here() + name));
  std::unique_ptr<file> back = files.open_read(here() + name);
  ASSERT_TRUE(back);
  char got[4];
  EXPECT_EQ(4, back->read_at(0, got, 4));
  back.reset();
  ASSERT_TRUE(files.rename(name, dir + "moved.txt"));
  auto entries = files.list_directory(dir);
  ASSERT_TRUE(entries);
  ASSERT_EQ(1u, entries->size());
  EXPECT_EQ("moved.txt", (*entries)[0].name);
  EXPECT_TRUE(files.remove(dir + "moved.txt"));
}

class Win32Combine : public ::testing::Test {
 protected:
  fixed_timezone tz_{"UTC0"};
  scratch_dir dir_;
  reference_set ref_{std::string(100000, 'q'), 20000, "data.bin",
                     "20000310120000", 0x286A6000};
  static std::string part(int k) { return set_file_name("data", 'b', k); }
  void write_parts() {
    for (int k = 1; k <= 5; ++k) write_file(part(k), ref_.new_style(k));
  }
  names parts() const {
    return {"data.b01", "data.b02", "data.b03", "data.b04", "data.b05"};
  }
};

// Another program holds the target open without letting it be deleted:
// the rebuilt file cannot take its name. The run ends as any failed
// rename does, with the parts kept and the temporary file gone.
TEST_F(Win32Combine, ATargetHeldOpenWithoutSharingDeleteKeepsTheParts) {
  write_parts();
  write_file("data.bin", "in use");
  HANDLE held =
      CreateFileW(L"data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  run_result r = run_in_process({"data.b01"}, true, 0);
  CloseHandle(held);
  EXPECT_EQ(7, r.exit_code);
  EXPECT_EQ(
      banner_en + "Recombining \"data.b01\"\n\nCannot create \"data.bin\".\n",
      r.output);
  names all = parts();
  all.insert(all.begin() + 5, "data.bin");
  EXPECT_EQ(all, list_files());
  EXPECT_EQ("in use", read_file("data.bin"));
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(ref_.new_style(k), read_file(part(k)));
}

// A part marked read-only is the user's own "do not delete": the combine
// does not clear the mark. The file is rebuilt; the part stays and is
// named, as any part that could not be removed, with that end's code.
TEST_F(Win32Combine, AReadOnlyPartIsKeptAndNamed) {
  write_parts();
  ASSERT_TRUE(SetFileAttributesW(L"data.b02", FILE_ATTRIBUTE_READONLY));
  run_result r = run_in_process({"data.b01", "-sh"}, false, 0);
  EXPECT_EQ(15, r.exit_code);
  EXPECT_EQ(banner_shell +
                "[QX]:107 \"data.b01\"\n"
                "[QX]:109 \"data.bin\" 100000\n"
                "[QX]:113 \"data.b02\"\n"
                "[QX]:0 15\n\n",
            r.output);
  EXPECT_EQ((names{"data.b02", "data.bin"}), list_files());
  EXPECT_EQ(ref_.source, read_file("data.bin"));
  SetFileAttributesW(L"data.b02", FILE_ATTRIBUTE_NORMAL);
}

// A set cut on DOS carries its name in code page 850: 0x81 is ü. The real
// program rebuilds it under the name of those characters, UTF-16 on disk,
// and shows it in UTF-8.
TEST(Win32Program, ADosNameInCodePage850ComesBackWithItsUmlaut) {
  fixed_timezone tz{"UTC0"};
  scratch_dir scratch;
  const reference_set set{std::string(30000, 'd'), 10000, "M\x81LLER.TXT",
                          "19990102030406", 0x2A4320A3};
  for (int k = 1; k <= 3; ++k)
    write_file(set_file_name("muller", 'b', k), set.old_style(k));
  run_result r = run_binary({"muller.b01", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  const std::string rebuilt = "m\xC3\xBCller.txt";  // müller.txt
  EXPECT_NE(std::string::npos,
            r.output.find("[QX]:109 \"" + rebuilt + "\" 30000\n"))
      << r.output;
  EXPECT_EQ((names{rebuilt}), list_files());
  HANDLE f = CreateFileW(L"m\u00FCller.txt", GENERIC_READ, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, f);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

TEST(Win32Paths, JoinedBehindADriveAndItsFolders) {
  EXPECT_EQ("D:demo.upl", in_directory("D:", "demo.upl"));
  EXPECT_EQ("D:\\demo.upl", in_directory("D:\\", "demo.upl"));
  EXPECT_EQ("D:\\out\\demo.upl", in_directory("D:\\out\\", "demo.upl"));
  EXPECT_EQ("D:\\out\\demo.upl", in_directory("D:/out", "demo.upl"));
  EXPECT_EQ("D:\\out\\demo.upl", in_directory("D:\\out", "demo.upl"));
  path_parts parts = split_path_uncut("D:\\out/sub\\Demo.Text");
  EXPECT_EQ("D:", parts.drive);
  EXPECT_EQ("\\out/sub\\", parts.dir);
  EXPECT_EQ("Demo", parts.name);
  EXPECT_EQ(".Text", parts.ext);
}

// -u takes a folder given with its drive letter and a trailing "\".
TEST_F(Win32Combine, UploadNameWithADriveLetter) {
  write_parts();
  ASSERT_EQ(0, ::mkdir("out", 0777));
  const std::string out = here() + "out\\";
  ASSERT_EQ(':', out[1]);
  run_result r = run_in_process({"data.b01", "-u", out, "-sh"}, false, 0);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(banner_shell + "[QX]:107 \"data.b01\"\n[QX]:109 \"" + out +
                "data.bin\" 100000\n[QX]:0 0\n\n",
            r.output);
  EXPECT_EQ((names{"out"}), list_files());
  EXPECT_EQ(ref_.source, read_file("out/data.bin"));
}

// A part set in a folder whose absolute name passes MAX_PATH is rebuilt
// there (-u); the command line gives it relative, in the 279 characters
// that a value takes.
TEST_F(Win32Combine, PartsInAFolderBeyondMaxPath) {
  win32_file_system files;
  std::string dir;
  for (int i = 0; i < 4; ++i) {
    dir += std::string(56, static_cast<char>('a' + i)) + "\\";
    ASSERT_TRUE(std::filesystem::create_directory(
        L"\\\\?\\" + std::filesystem::absolute(dir).wstring()));
  }
  for (int k = 1; k <= 5; ++k) {
    std::unique_ptr<file> f = files.create_new(dir + part(k));
    ASSERT_TRUE(f);
    const std::string bytes = ref_.new_style(k);
    ASSERT_TRUE(f->write(bytes.data(), bytes.size()));
    ASSERT_TRUE(f->close());
  }
  const std::string first = dir + part(1);
  ASSERT_LE(first.size(), 279u);
  ASSERT_GT((here() + first).size(), 260u);
  run_result r = run_in_process({first, "-u", dir, "-q"}, false, 0);
  EXPECT_EQ(0, r.exit_code) << r.output;
  auto entries = files.list_directory(dir);
  ASSERT_TRUE(entries);
  ASSERT_EQ(1u, entries->size());
  EXPECT_EQ("data.bin", (*entries)[0].name);
  std::unique_ptr<file> rebuilt = files.open_read(dir + "data.bin");
  ASSERT_TRUE(rebuilt);
  std::string back(ref_.source.size() + 1, '\0');
  EXPECT_EQ(static_cast<std::int64_t>(ref_.source.size()),
            rebuilt->read_at(0, back.data(), back.size()));
  back.resize(ref_.source.size());
  EXPECT_TRUE(back == ref_.source);
}

// The real program reads its command line as UTF-16: a name with umlauts,
// typed as UTF-8 here, reaches the file of those characters, and is shown
// in UTF-8.
TEST(Win32Program, AnUmlautNameOnTheCommandLine) {
  scratch_dir scratch;
  const std::string name =
      "Gr\xC3\xB6\xC3\x9F"
      "e.txt";  // Größe.txt
  write_file(name, std::string(30000, 'u'));
  run_result r = run_binary({name, "-2", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("[QX]:11 \"" + name + "\"\n"))
      << r.output;
  names files = list_files();
  ASSERT_EQ(3u, files.size());
  EXPECT_EQ(name, files[0]);
}

// The names of Windows: UTF-8 text, written to a header in code page 850
// where DOS can read it, and "_" before a name that is a device here.
TEST(Win32FileSystem, NamesOfWindows) {
  const win32_file_system files;
  EXPECT_EQ(name_text::utf8, files.names());
  EXPECT_EQ("M\x81ller", files.name_for_header("M\xC3\xBCller"));
  EXPECT_EQ("M\xC3\xBCller", files.name_from_header("M\x81ller"));
  EXPECT_EQ("5\xE2\x82\xAC", files.name_for_header("5\xE2\x82\xAC"));  // 5€
  EXPECT_EQ("_aux.c", files.holdable_name("aux.c"));
  EXPECT_EQ("_COM1", files.holdable_name("COM1"));
  EXPECT_EQ("bild.jpg", files.holdable_name("bild.jpg"));
}

// The real program cuts a source named beyond ASCII into parts named by
// its characters, UTF-16 on disk, whose header carries the name in code
// page 850 (ü is 0x81), cut to 8 characters and an extension of 4.
TEST(Win32Program, AnUmlautNameGoesIntoPartsByCharacters) {
  scratch_dir scratch;
  write_file("M\xC3\xBCller Bild.jpg", std::string(30000, 'm'));
  run_result r = run_binary({"M\xC3\xBCller Bild.jpg", "-2", "-sh"});
  EXPECT_EQ(0, r.exit_code) << r.output;
  const std::string base = "m\xC3\xBCller_b";  // müller_b
  EXPECT_EQ((names{"M\xC3\xBCller Bild.jpg", base + ".b01", base + ".b02"}),
            list_files());
  HANDLE f = CreateFileW(L"m\u00FCller_b.b02", GENERIC_READ, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, f);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  const std::string part = read_file(base + ".b01");
  EXPECT_EQ(">QX<\n01\n02\n15000\n30000\nM\x81ller B.jpg\n",
            part.substr(0, part.find(".jpg\n") + 5));
}

// A set cut elsewhere from aux.c, a device on Windows: its parts are held
// as _aux.b01 ..., and the real program, given either name, rebuilds the
// file as _aux.c and names it so.
TEST(Win32Program, ADeviceNameIsRebuiltWithAnUnderscore) {
  fixed_timezone tz{"UTC0"};
  scratch_dir scratch;
  const reference_set set{std::string(30000, 'x'), 10000, "aux.c",
                          "19990102030406"};
  for (const char* typed : {"aux.b01", "_aux.b01"}) {
    for (int k = 1; k <= 3; ++k)
      write_file(set_file_name("_aux", 'b', k), set.new_style(k));
    run_result r = run_binary({typed, "-sh"});
    EXPECT_EQ(0, r.exit_code) << r.output;
    EXPECT_NE(
        std::string::npos,
        r.output.find("[QX]:107 \"_aux.b01\"\n[QX]:109 \"_aux.c\" 30000\n"))
        << r.output;
    EXPECT_EQ((names{"_aux.c"}), list_files());
    EXPECT_EQ(set.source, read_file("_aux.c"));
    std::filesystem::remove("_aux.c");
  }
}

}  // namespace
}  // namespace qx
