/*
 * Turns the log of one run into a list of faults to inject and reads the traces that a run leaves.
 * The log of a counting run goes to faults_of, and each fault it returns goes to arm before a
 * further run. That run's log has to be read before the next arm, which clears it.
 */
#include "support/fault_sweep.h"

#include <filesystem>
#include <sstream>

#include "support/scratch_dir.h"

namespace qx::testing {

std::string describe(const fault& f) {
  return std::string(op_name(f.kind)) + " #" + std::to_string(f.n) +
         (f.sticky ? " and later" : "");
}

std::vector<fault> faults_of(const faulty_file_system& counted) {
  std::vector<fault> faults;
  // Relies on close being the last enumerator of op.
  for (int k = 0; k <= static_cast<int>(op::close); ++k) {
    op kind = static_cast<op>(k);
    int n = counted.count({kind});
    // Three logged reads give six faults; a kind that was not logged gives none.
    for (int i = 1; i <= n; ++i) {
      faults.push_back({kind, i, false});
      faults.push_back({kind, i, true});
    }
  }
  return faults;
}

void arm(faulty_file_system& files, const fault& f) {
  // Healing also lifts a write budget left from before.
  files.heal();
  files.clear_log();
  if (f.sticky)
    files.fail_from_nth({f.kind}, f.n);
  else
    files.fail_nth({f.kind}, f.n);
}

bool failed_any(const faulty_file_system& files, op kind) {
  for (const op_record& r : files.log())
    if (r.kind == kind && r.failed) return true;
  return false;
}

std::vector<int> shell_messages(const std::string& output) {
  std::vector<int> numbers;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("[QX]:", 0) == 0)
      numbers.push_back(std::stoi(line.substr(5)));
  return numbers;
}

std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.is_regular_file()) {
      std::string name = e.path().filename().string();
      files[name] = read_file(name);
    }
  return files;
}

bool is_staged_name(const std::string& name) {
  const std::string claim = ".qx~claim";
  // Strips the claim suffix and tests the rest: "a.b01.qx~12.qx~claim" becomes "a.b01.qx~12",
  // whose tail "12" is all digits. A bare ".qx~claim" is not stripped and fails the digit test.
  if (name.size() > claim.size() &&
      name.compare(name.size() - claim.size(), claim.size(), claim) == 0)
    return is_staged_name(name.substr(0, name.size() - claim.size()));
  std::size_t at = name.rfind(".qx~");
  return at != std::string::npos && at + 4 < name.size() &&
         name.find_first_not_of("0123456789", at + 4) == std::string::npos;
}

}  // namespace qx::testing
