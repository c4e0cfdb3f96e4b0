#pragma once

// The folder of the combine targets, before and after a combine of the
// set "set" ran in it, and what every combine keeps whatever the folder
// held; what a target knows more (the versions it cut, the paths the run
// used) it checks beside this.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_facts.h"

namespace qx::fuzzing {

/// Aborts on a broken invariant, naming the line that states it.
void check(bool holds, int line = __builtin_LINE());

/// File names and what they hold.
using folder = std::map<std::string, std::string>;

/// What a file name is to the set: a data part's (set.b01 ... set.bff) or
/// a recovery part's (set.r01 ... set.rff) in any spelling, or neither.
enum class name_kind { data, recovery, other };
name_kind kind_of(const std::string& name);

/// The fuzzer's own files, cut at "#~#~", handed out in turn; empty once
/// they run out.
class own_files {
 public:
  explicit own_files(std::string_view rest) : rest_(rest) {}
  std::string next();
  /// Whether every file was handed out.
  bool all_given() const { return done_; }

 private:
  std::string_view rest_;
  bool done_ = false;
};

/// The names that the console's shell lines of message n give, in order.
std::vector<std::string> named_by(const std::string& console, int n);

/// The promises of a combine over the folder:
/// - its exit code is one of a combine's; a rebuilt file (code 0 or 15)
///   has the name message 109 gives, and no other name is new;
/// - nothing is written over: a file stays as it was, or goes (but under
///   the rebuilt file's name, which it takes whatever had it);
/// - files of no name of the set, and files under a recovery part's name
///   that are no recovery part, stay;
/// - a file whose own CRCs hold (file_facts.h) goes only as a part of the
///   set rebuilt, its data the rebuilt file's in its place, its length the
///   rebuilt file's (unless old-style parts, which say none, are read
///   on), all such files of one set; or, where no recovery part speaks, as
///   a later part that names another set than every sound part 1 there,
///   which goes as a stranger always did;
/// - a file the run names as kept is there as it was.
class combine_oracle {
 public:
  combine_oracle(const folder& before, const folder& after, int code,
                 const std::string& console);

  void check_all();

  /// The rebuilt file's name and bytes, after check_all, when there is one.
  const std::optional<std::string>& target() const { return target_; }
  const std::string& rebuilt_bytes() const { return rebuilt_; }

 private:
  void check_file(const std::string& name, const std::string& bytes);
  void removed_as_rebuilt(name_kind kind,
                          const std::optional<intact_data_part>& data,
                          const std::optional<intact_recovery_part>& recovery);
  bool old_style_parts() const;
  bool legacy_stranger(const std::string& name,
                       const std::optional<intact_data_part>& data) const;
  void check_kept_files() const;

  const folder& before_;
  const folder& after_;
  int code_;
  const std::string& console_;
  std::optional<std::string> target_;
  std::string rebuilt_;
  std::optional<set_values> removed_set_;
};

}  // namespace qx::fuzzing
