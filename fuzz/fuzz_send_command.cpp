// Send-command templates of any bytes: a split that reads one from a file
// still writes every upload file, and expanding one never fails.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "control/run.h"
#include "split/send_command.h"
#include "support/memory_file_system.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

bool contains(const qx::testing::bytes& b, const std::string& text) {
  return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace qx;
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Straight expansion, with the numbers and the separator taken from the
  // template's first bytes.
  const unsigned j = size > 0 ? data[0] : 1;
  const std::uint32_t count = size > 1 ? data[1] : 255;
  static const char* const seps[] = {"\r", "\n", "\r\n"};
  const std::string sep = seps[size > 2 ? data[2] % 3 : 0];
  std::string expanded = expand_send_command(text, "Na me.txt", j, count, sep);
  // No placeholder grows beyond the source name or a three-digit number.
  check(expanded.size() <= 2 * (text.size() + 1) * 12);

  // A whole split that reads the template from a file.
  testing::memory_file_system fs;
  const std::shared_ptr<testing::memory_content> source =
      fs.put("in.dat", std::string(15000, 's'));
  fs.put("cmd.txt", text);
  static const char* const sf[] = {"-sf", "-sfl", "-sfc"};
  std::vector<std::string> args{"qx",         "in.dat",  "-5000",
                                sf[size % 3], "cmd.txt", "-q"};
  const bool single = (size & 4) != 0;
  if (single) args.push_back("-u");
  std::ostringstream console;
  check(run_qx(args, false, fs, console, [] { return 0; }) == 0);
  check(source->data == testing::bytes(15000, 's'));
  std::vector<std::string> outputs;
  if (single)
    outputs = {"in.upl"};
  else
    outputs = {"in.u01", "in.u02", "in.u03"};
  for (const auto& name : outputs) {
    check(fs.files.count(name) == 1);
    check(contains(fs.files[name]->data, "<QX2.00g/20000310 by VORNIK>"));
    check(contains(fs.files[name]->data, "#BIN#"));
  }
  return 0;
}
