// A whole combine over a set of fuzzed part files in a scratch folder: the
// input is cut at "#~#~" into up to four parts (the first byte chooses the
// options), and a fifth under another spelling of part 1's or part 2's
// name. Whatever the parts say, every file the run touches lies inside the
// folder, and the run keeps what every combine keeps (combine_folder.h):
// it rebuilds one file or writes nothing, and erases no part whose own
// CRCs hold but as a part of the set rebuilt or, without recovery parts,
// as a stranger to part 1 as it always has.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "combine_folder.h"
#include "control/run.h"
#include "files/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace qx::fuzzing;
using qx::testing::op_record;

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
const std::string& scratch_folder() {
  static const std::string* const path = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* made =
        new std::string(std::string(tmp ? tmp : "/tmp") + "/qx-fuzz-XXXXXX");
    check(::mkdtemp(made->data()) != nullptr);
    std::atexit([] { fs::remove_all(scratch_folder()); });
    return made;
  }();
  return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  own_files own(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::vector<std::string> parts;
  while (parts.size() < ((options & 0x80) != 0 ? 5u : 4u) && !own.all_given())
    parts.push_back(own.next());

  const std::string& dir = scratch_folder();
  char cwd[4096];
  check(::getcwd(cwd, sizeof cwd) != nullptr);
  check(::chdir(dir.c_str()) == 0);

  folder before;
  for (std::size_t k = 1; k <= std::min<std::size_t>(parts.size(), 4); ++k) {
    std::string name = "set.b0" + std::to_string(k);
    // Now and then a part stored in capitals, as DOS wrote it.
    if (k == 2 && (options & 0x40)) name = "SET.B02";
    before[name] = parts[k - 1];
  }
  // A fifth file under the other spelling of part 1's name, or of part 2's
  // when that is in capitals: a part of another set or a copy beside it.
  if (parts.size() == 5)
    before[(options & 0x40) ? "set.b02" : "SET.B01"] = parts[4];
  for (const auto& [name, bytes] : before) qx::testing::write_file(name, bytes);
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
  // The first part is always there to be read.
  check(code != 1);
  folder after;
  for (const auto& name : files_in(dir))
    after[name] = qx::testing::read_file(dir + "/" + name);
  combine_oracle(before, after, code, console.str()).check_all();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  return 0;
}
