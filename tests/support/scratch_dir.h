#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::testing {

/// A fresh empty folder that the test works in: the constructor makes it
/// the current directory, the destructor goes back and removes it.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

/// The time write_file gives every file it writes (14 November 2023,
/// 22:13:20 UTC, on a two-second DOS tick): a source written anew between
/// two splits is the same file to both, whatever the clock did meanwhile.
inline constexpr std::int64_t fixture_mtime = 1700000000;

/// Whole-file helpers for fixtures, relative to the current directory.
/// write_file sets the file's modification time to fixture_mtime.
void write_file(const std::string& name, std::string_view bytes);
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);
/// Whether the file holds exactly these bytes; read in blocks, for large
/// files.
bool holds(const std::string& name, std::string_view expected);
/// The names in a directory, sorted.
std::vector<std::string> list_files(const std::string& dir = ".");
/// The names in dir that a combine's temporary file has, the set's fixed
/// name (big.$at) or an exclusive one (big.dat.qx~0).
std::vector<std::string> temporaries_in(const std::string& dir);
/// Sets a file's modification time (seconds since the epoch).
void set_mtime(const std::string& name, std::int64_t seconds);
std::int64_t get_mtime(const std::string& name);

}  // namespace qx::testing
