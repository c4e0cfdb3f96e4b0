#include "support/scratch_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qx::testing {

scratch_dir::scratch_dir() {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) throw std::runtime_error("getcwd");
  previous_ = cwd;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/qx-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
  if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

scratch_dir::~scratch_dir() {
  if (::chdir(previous_.c_str()) != 0) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

bool holds(const std::string& name, std::string_view expected) {
  int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::vector<char> block(1 << 20);
  std::size_t at = 0;
  bool same = true;
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got <= 0) {
      same = same && got == 0 && at == expected.size();
      break;
    }
    auto n = static_cast<std::size_t>(got);
    if (at + n > expected.size() ||
        std::memcmp(block.data(), expected.data() + at, n) != 0) {
      same = false;
      break;
    }
    at += n;
  }
  ::close(fd);
  return same;
}

std::vector<std::string> list_files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : list_files(dir))
    if (name.find(".qx~") != std::string::npos ||
        name.find('$') != std::string::npos)
      found.push_back(name);
  return found;
}

void set_mtime(const std::string& name, std::int64_t seconds) {
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, name.c_str(), times, 0) != 0)
    throw std::runtime_error("utimensat " + name);
}

std::int64_t get_mtime(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) throw std::runtime_error("stat " + name);
  return st.st_mtim.tv_sec;
}

}  // namespace qx::testing
