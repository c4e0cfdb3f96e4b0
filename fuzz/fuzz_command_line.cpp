// Whole command lines of any words, run in a file system in memory that
// holds a source, a send-command template and a part set: every run ends
// with a numbered exit code, leaves no temporary file, and a split leaves
// its source as it was.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "control/run.h"
#include "memory_file_system.h"

namespace {

using qx::fuzzing::bytes;
using qx::fuzzing::memory_file_system;

void check(bool holds) {
  if (!holds) std::abort();
}

// The files every run starts from; the part set is cut by qx itself.
const memory_file_system& start_files() {
  static const memory_file_system files = [] {
    memory_file_system fs;
    auto source = std::make_shared<bytes>(12000);
    std::uint32_t x = 1;
    for (auto& b : *source)
      b = static_cast<unsigned char>((x = x * 69069 + 1) >> 24);
    fs.files["in.dat"] = source;
    std::string cmd = "sp all @ww #%p/%q %n\n%o\n";
    fs.files["cmd.txt"] = std::make_shared<bytes>(cmd.begin(), cmd.end());
    std::ostringstream console;
    qx::run_qx({"qx", "in.dat", "-5000"}, true, fs, console, [] { return 0; });
    check(fs.files.count("in.b03") == 1);
    return fs;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const memory_file_system& start = start_files();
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

  memory_file_system fs;
  fs.files = start.files;
  const auto source = fs.files["in.dat"];
  const bytes source_bytes = *source;
  std::ostringstream console;
  int code = qx::run_qx(args, (size & 1) != 0, fs, console, [] { return 0; });

  static const int known[] = {0, 1,  2,  3,  5,  6,  7, 8,
                              9, 10, 11, 12, 13, 14, 15};
  bool is_known = false;
  for (int k : known) is_known = is_known || k == code;
  check(is_known);
  // Every output made under a temporary name was moved into place or
  // removed; only a combine stopped by a later part that is no part file
  // leaves its temporary file.
  check(fs.fresh.empty() || code == 13);
  // The bytes of a source are never written to.
  check(*source == source_bytes);
  if (args.size() > 1 && args[1] == "in.dat")
    check(fs.files.count("in.dat") == 1 && *fs.files["in.dat"] == source_bytes);
  return 0;
}
