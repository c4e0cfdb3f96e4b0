// Whole command lines of any words, run in a file system in memory that
// holds a source, a send-command template and a part set: every run ends
// with a numbered exit code, leaves no temporary file, and a split leaves
// its source as it was.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/run.h"
#include "support/memory_file_system.h"

namespace {

using qx::testing::bytes;
using qx::testing::memory_content;
using qx::testing::memory_file_system;
using file_map = std::map<std::string, std::shared_ptr<memory_content>>;

void check(bool holds) {
  if (!holds) std::abort();
}

// The files every run starts from; the part set is cut by qx itself.
const file_map& start_files() {
  static const file_map files = [] {
    memory_file_system fs;
    std::string source(12000, '\0');
    std::uint32_t x = 1;
    for (auto& b : source) b = static_cast<char>((x = x * 69069 + 1) >> 24);
    fs.put("in.dat", source);
    fs.put("cmd.txt", "sp all @ww #%p/%q %n\n%o\n");
    std::ostringstream console;
    qx::run_qx({"qx", "in.dat", "-5000"}, true, fs, console, [] { return 0; });
    check(fs.files.count("in.b03") == 1);
    return fs.files;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const file_map& start = start_files();
  // Words are separated by NUL bytes; at most 20 are taken.
  std::vector<std::string> args{"qx"};
  std::string word;
  for (std::size_t i = 0; i <= size && args.size() < 21; ++i) {
    if (i == size || data[i] == 0) {
      args.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size == 0) args.resize(1);

  // Each run on copies of the start files, so that no run sees another's.
  memory_file_system fs;
  for (const auto& [name, content] : start)
    fs.files[name] = std::make_shared<memory_content>(*content);
  const auto source = fs.files["in.dat"];
  const bytes source_bytes = source->data;
  std::ostringstream console;
  int code = qx::run_qx(args, (size & 1) != 0, fs, console, [] { return 0; });

  static const int known[] = {0,  1,  2,  3,  5,  6,  7,  8, 9,
                              10, 11, 12, 13, 14, 15, 16, 17};
  bool is_known = false;
  for (int k : known) is_known = is_known || k == code;
  check(is_known);
  // Every output made under a temporary name was moved into place or
  // removed; only a combine stopped by a later part that is no part file
  // leaves its temporary file.
  check(fs.fresh.empty() || code == 13);
  // The bytes of a source are never written to.
  check(source->data == source_bytes);
  if (args.size() > 1 && args[1] == "in.dat")
    check(fs.files.count("in.dat") == 1 &&
          fs.files["in.dat"]->data == source_bytes);
  return 0;
}
