#include "support/scratch_dir.h"

#if defined(_WIN32)
// Windows: the same helpers on std::filesystem, with names taken as UTF-8.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qx::testing {
namespace fs = std::filesystem;
namespace {

fs::path path_of(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

scratch_dir::scratch_dir() {
  previous_ = fs::current_path().string();
  std::random_device seed;
  for (int attempt = 0; path_.empty(); ++attempt) {
    fs::path dir =
        fs::temp_directory_path() / ("qx-test-" + std::to_string(seed()));
    if (fs::create_directory(dir)) path_ = dir.string();
    if (attempt > 100) throw std::runtime_error("no scratch folder");
  }
  fs::current_path(path_);
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  if (ec) return;
  fs::remove_all(path_, ec);
}

void write_file(const std::string& name, std::string_view bytes) {
  {
    std::ofstream out(path_of(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  set_mtime(name, fixture_mtime);
}

std::string read_file(const std::string& name) {
  std::ifstream in(path_of(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path_of(name), ec));
}

bool holds(const std::string& name, std::string_view expected) {
  std::ifstream in(path_of(name), std::ios::binary);
  if (!in) return false;
  std::vector<char> block(1 << 20);
  std::size_t at = 0;
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) return at == expected.size();
    if (at + n > expected.size() ||
        expected.substr(at, n) != std::string_view(block.data(), n))
      return false;
    at += n;
  }
}

std::vector<std::string> list_files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_of(dir))) {
    std::u8string name = e.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void set_mtime(const std::string& name, std::int64_t seconds) {
  auto moment = std::chrono::sys_seconds(std::chrono::seconds(seconds));
  fs::last_write_time(path_of(name),
                      fs::file_time_type::clock::from_sys(moment));
}

std::int64_t get_mtime(const std::string& name) {
  auto moment =
      fs::file_time_type::clock::to_sys(fs::last_write_time(path_of(name)));
  return std::chrono::floor<std::chrono::seconds>(moment)
      .time_since_epoch()
      .count();
}

}  // namespace qx::testing
#else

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
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  set_mtime(name, fixture_mtime);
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
#endif

namespace qx::testing {

std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : list_files(dir))
    if (name.find(".qx~") != std::string::npos ||
        name.find('$') != std::string::npos)
      found.push_back(name);
  return found;
}

}  // namespace qx::testing
