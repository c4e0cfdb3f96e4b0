// A whole combine over a set of fuzzed part files in a scratch folder: the
// input is cut at "#~#~" into up to four parts (the first byte chooses the
// options). Whatever the parts say, every file the run touches lies inside
// the folder, and the run either rebuilds one file from its parts or leaves
// nothing behind but what was there (damaged parts deleted).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/run.h"
#include "files/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using qx::testing::op_record;

void check(bool holds) {
  if (!holds) std::abort();
}

// A path the run gave the file services stays inside the current folder:
// relative, and no component climbs out.
bool inside(const std::string& path) {
  if (path.empty()) return true;
  if (path[0] == '/' || path[0] == '\\') return false;
  fs::path normal = fs::path(path).lexically_normal();
  return normal.empty() || *normal.begin() != "..";
}

// The files in a folder and below it.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (!e.is_directory())
      names.push_back(fs::relative(e.path(), dir).string());
  return names;
}

// The scratch folder of the whole process, removed when it ends; the name
// outlives every static destructor, so the removal can still use it.
const std::string& folder() {
  static const std::string* const path = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* made =
        new std::string(std::string(tmp ? tmp : "/tmp") + "/qx-fuzz-XXXXXX");
    check(::mkdtemp(made->data()) != nullptr);
    std::atexit([] { fs::remove_all(folder()); });
    return made;
  }();
  return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> parts;
  while (parts.size() < 3) {
    std::size_t cut = rest.find("#~#~");
    if (cut == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 4);
  }
  parts.emplace_back(rest);

  const std::string& dir = folder();
  char cwd[4096];
  check(::getcwd(cwd, sizeof cwd) != nullptr);
  check(::chdir(dir.c_str()) == 0);

  std::vector<std::string> inputs;
  for (std::size_t k = 1; k <= parts.size(); ++k) {
    std::string name = "set.b0" + std::to_string(k);
    // Now and then a part stored in capitals, as DOS wrote it.
    if (k == 2 && (options & 0x40)) name = "SET.B02";
    qx::testing::write_file(name, parts[k - 1]);
    inputs.push_back(name);
  }
  std::vector<std::string> args{"qx", "set.b01", "-sh"};
  if (options & 0x01) args.push_back("-dp");
  if (options & 0x02) args.push_back("-t");
  if (options & 0x04) args.push_back("-nd");
  if (options & 0x08) {
    fs::create_directory("out");
    args.insert(args.end(), {"-u", "out/"});
  } else if (options & 0x10) {
    args.insert(args.end(), {"-u", "renamed"});
  }

  qx::posix_file_system real;
  qx::testing::faulty_file_system logged(real);
  std::ostringstream console;
  int code = qx::run_qx(args, (options & 0x20) != 0, logged, console,
                        [] { return 0; });
  check(::chdir(cwd) == 0);

  for (const op_record& r : logged.log()) {
    check(inside(r.path));
    check(inside(r.to));
  }
  check(code == 0 || code == 7 || code == 12 || code == 13 || code == 14 ||
        code == 15);
  // What the run made, or wrote over: files that were no part, and parts
  // whose bytes changed.
  std::vector<std::string> changed;
  for (const auto& name : files_in(dir)) {
    auto it = std::find(inputs.begin(), inputs.end(), name);
    if (it == inputs.end() ||
        qx::testing::read_file(dir + "/" + name) !=
            parts[static_cast<std::size_t>(it - inputs.begin())])
      changed.push_back(name);
  }
  if (code == 0 || code == 15) {
    // One rebuilt file, under the name that message 109 gives; with 15 some
    // parts it could not erase stay beside it.
    const std::string out = console.str();
    const std::size_t at = out.find("[QX]:109 \"");
    check(at != std::string::npos);
    const std::size_t start = at + 10;
    const std::string target = out.substr(start, out.find('"', start) - start);
    check(fs::is_regular_file(dir + "/" + target));
    check(changed.empty() || (changed.size() == 1 && changed[0] == target));
  } else if (code != 13) {
    // No rebuilt file, no temporary file; parts only deleted.
    check(changed.empty());
  }
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  return 0;
}
