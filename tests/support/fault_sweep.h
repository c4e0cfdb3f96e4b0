#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"

namespace qx::testing {

/// One injected fault: the n-th operation of a kind fails, once or from
/// then on (a disk that stays broken).
struct fault {
  op kind;
  int n;
  bool sticky;
};

std::string describe(const fault& f);

/// Every fault of a sweep over a run that the file system logged: for each
/// kind of operation asked for N times, the n-th for n = 1..N, once and
/// sticky.
std::vector<fault> faults_of(const faulty_file_system& counted);

/// Arms f on the file system (healing it first) and clears its log.
void arm(faulty_file_system& files, const fault& f);

/// Whether an operation of the kind failed during the logged run.
bool failed_any(const faulty_file_system& files, op kind);

/// The message numbers of a shell-mode console, in order.
std::vector<int> shell_messages(const std::string& output);

/// Every ordinary file in the current directory by name, with its bytes.
std::map<std::string, std::string> snapshot();

/// The temporary name of an output that is not yet complete, NAME.qx~N, or
/// the name of its claim, NAME.qx~N.qx~claim.
bool is_staged_name(const std::string& name);

}  // namespace qx::testing
