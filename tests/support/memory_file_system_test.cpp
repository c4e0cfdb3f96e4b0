/*
 * Exercises an in-memory file system by itself first, then beneath the program's own file
 * services. Each test builds its own file system, so nothing carries over between tests, while the
 * steps inside one build on the state left by earlier steps. Content goes in through put() or an
 * open handle and is checked another way: contents(), a second handle, the files map or the fresh
 * set. The last test splits a file and combines it again over the same memory.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/identity.h"
#include "files/temporary_file.h"
#include "support/fixed_timezone.h"
#include "support/run_capture.h"

namespace qx::testing {
namespace {

// The buffer takes its length from size(), so this suits files with no stated size; read_at must
// then deliver exactly that many bytes in one call.
std::string read_all(file& f) {
  std::string text(static_cast<std::size_t>(f.size()), '\0');
  EXPECT_EQ(f.size(), f.read_at(0, text.data(), text.size()));
  return text;
}

TEST(MemoryFileSystem, OneFileUnderItsNameAndEveryOpenFileOfIt) {
  memory_file_system fs;
  std::unique_ptr<file> out = fs.create("a.txt");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->write("hello", 5));
  // write_at leaves the write position at 5, where the first write ended, so the next write
  // appends: hello, hELlo, hELlo world.
  EXPECT_TRUE(out->write_at(1, "EL", 2));
  EXPECT_TRUE(out->write(" world", 6));
  EXPECT_TRUE(out->set_modification_time(1000000000));
  std::unique_ptr<file> in = fs.open_read("a.txt");
  ASSERT_TRUE(in);
  EXPECT_EQ("hELlo world", read_all(*in));
  EXPECT_EQ(1000000000, in->modification_time());
  EXPECT_EQ(in->identity(), out->identity());
  EXPECT_TRUE(out->close());
  EXPECT_EQ("hELlo world", fs.contents("a.txt"));

  // Renamed, it is the same file; a file of its own has another identity.
  std::optional<file_identity> id = fs.identity("a.txt");
  EXPECT_TRUE(fs.rename("a.txt", "b.txt"));
  EXPECT_EQ(id, fs.identity("b.txt"));
  EXPECT_EQ(std::nullopt, fs.contents("a.txt"));
  fs.put("c.txt", "other");
  EXPECT_NE(id, fs.identity("c.txt"));
  // Emptied by create, it stays itself.
  EXPECT_TRUE(fs.create("b.txt"));
  EXPECT_EQ(id, fs.identity("b.txt"));
  EXPECT_EQ("", fs.contents("b.txt"));

  // A stated size is what size() says, whatever the file holds.
  fs.put("proc.txt", "held")->stated_size = 0;
  std::unique_ptr<file> proc = fs.open_read("proc.txt");
  ASSERT_TRUE(proc);
  EXPECT_EQ(0, proc->size());
  char held[8];
  // All 4 bytes come back despite the size of 0, and the request for 8 is answered with a short
  // count.
  EXPECT_EQ(4, proc->read_at(0, held, sizeof held));
}

TEST(MemoryFileSystem, RefusalsSetErrnoAsTheSystemDoes) {
  memory_file_system fs;
  fs.put("there", "x");
  struct {
    const char* what;
    std::function<bool()> call;
    int error;
  } cases[] = {
      {"open_read of a missing name", [&] { return !!fs.open_read("gone"); },
       ENOENT},
      {"create_new over a file", [&] { return !!fs.create_new("there"); },
       EEXIST},
      {"create in a directory", [&] { return !!fs.create("sub/x"); }, ENOENT},
      {"create_new of a long name",
       [&] { return !!fs.create_new(std::string(256, 'n')); }, ENAMETOOLONG},
      {"rename of a missing name", [&] { return fs.rename("gone", "x"); },
       ENOENT},
      {"rename into a directory", [&] { return fs.rename("there", "d\\x"); },
       ENOENT},
      {"remove of a missing name", [&] { return fs.remove("gone"); }, ENOENT},
      {"kind of a missing name", [&] { return fs.kind("gone").has_value(); },
       ENOENT},
      {"identity of a missing name",
       [&] { return fs.identity("gone").has_value(); }, ENOENT},
      {"list of another directory",
       [&] { return fs.list_directory("sub").has_value(); }, ENOENT},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that an errno left by the case before cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(c.error, errno) << c.what;
  }
  // The refusals changed nothing; a name of 255 bytes is not too long.
  EXPECT_EQ("x", fs.contents("there"));
  EXPECT_EQ(1u, fs.files.size());
  EXPECT_TRUE(fs.create_new(std::string(255, 'n')));
}

TEST(MemoryFileSystem, ReadOnlyAndClosedFiles) {
  memory_file_system fs;
  fs.put("in", "abc");
  std::unique_ptr<file> in = fs.open_read("in");
  ASSERT_TRUE(in);
  errno = 0;
  EXPECT_FALSE(in->write("x", 1));
  EXPECT_EQ(EBADF, errno);
  EXPECT_FALSE(in->write_at(0, "x", 1));
  char c;
  errno = 0;
  EXPECT_EQ(-1, in->read_at(-1, &c, 1));
  EXPECT_EQ(EINVAL, errno);
  // Offset 3 is the end of abc: 0 bytes and no error, unlike the negative offset.
  EXPECT_EQ(0, in->read_at(3, &c, 1));
  EXPECT_TRUE(in->lock());
  EXPECT_TRUE(in->close());
  errno = 0;
  EXPECT_EQ(-1, in->read_at(0, &c, 1));
  EXPECT_EQ(EBADF, errno);
  EXPECT_FALSE(in->close());
  EXPECT_EQ("abc", fs.contents("in"));
}

TEST(MemoryFileSystem, OneFlatDirectory) {
  memory_file_system fs;
  // Put in reverse order, so that the listing below shows the entries sorted by name.
  fs.put("b", "");
  fs.put("a", "");
  EXPECT_EQ(entry_kind::directory, fs.kind(""));
  EXPECT_EQ(entry_kind::directory, fs.kind("."));
  EXPECT_EQ(entry_kind::regular, fs.kind("a"));
  for (const char* dir : {"", ".", "./"}) {
    std::optional<std::vector<directory_entry>> entries =
        fs.list_directory(dir);
    ASSERT_TRUE(entries) << dir;
    ASSERT_EQ(2u, entries->size());
    EXPECT_EQ("a", (*entries)[0].name);
    EXPECT_EQ("b", (*entries)[1].name);
    EXPECT_EQ(entry_kind::regular, (*entries)[1].kind);
  }
}

// The file services of the program work on it: temporary names (claimed,
// as there are no unnamed files), removal by identity, and a split and
// combine that give back the file and its time.
TEST(MemoryFileSystem, TheProgramRunsOnIt) {
  memory_file_system fs;
  // Occupies the first candidate name, which makes create_temporary go on to the one ending in 1.
  fs.put("out.dat.qx~0", "taken");
  std::string tried;
  std::optional<temporary_file> t = create_temporary(fs, "out.dat", "", tried);
  ASSERT_TRUE(t);
  EXPECT_EQ("out.dat.qx~1", t->name);
  EXPECT_TRUE(t->claimed);
  EXPECT_EQ((std::set<std::string>{"out.dat.qx~1", "out.dat.qx~1.qx~claim"}),
            fs.fresh);
  EXPECT_TRUE(fs.remove("out.dat.qx~1.qx~claim"));
  std::optional<file_identity> id = t->handle->identity();
  // The name ending in 0 holds another file, so its identity does not match. A name already gone
  // counts as removed, which is why the two calls for the name ending in 1 give the same answer.
  EXPECT_EQ(removal::not_ours, remove_if_same(fs, "out.dat.qx~0", id));
  EXPECT_EQ(removal::removed, remove_if_same(fs, "out.dat.qx~1", id));
  EXPECT_EQ(removal::removed, remove_if_same(fs, "out.dat.qx~1", id));
  EXPECT_TRUE(fs.fresh.empty());

  fixed_timezone zone("UTC");
  std::string source(12000, '\0');
  // i * 7 alone would repeat every 256 bytes; i / 253 shifts each round, so byte 0 is 0 and byte
  // 256 is 1 (1792 + 1, cut to 8 bits).
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<char>(i * 7 + i / 253);
  fs.put("in.dat", source)->modification_time = 952689600;
  EXPECT_EQ(
      0, run_in_process({"in.dat", "-5000"}, true, 952689600, &fs).exit_code);
  // 12000 bytes at 5000 a part make three parts, the last of 2000.
  EXPECT_TRUE(fs.contents("in.b03"));
  EXPECT_TRUE(fs.fresh.empty());
  // Taken out of the map directly, so that the combine has to write the file anew.
  fs.files.erase("in.dat");
  EXPECT_EQ(0, run_in_process({"in.b01"}, true, 952689600, &fs).exit_code);
  EXPECT_EQ(source, fs.contents("in.dat"));
  EXPECT_EQ(952689600, fs.files.at("in.dat")->modification_time);
  EXPECT_TRUE(fs.fresh.empty());
}

}  // namespace
}  // namespace qx::testing
