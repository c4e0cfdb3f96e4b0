/*
 * Forms the names a split writes to and checks them against the files it reads. output_names_for
 * gathers the settings into one record, from which output_name then forms each name without asking
 * the file system again. The check compares file identities, not spellings, so it also finds a
 * link to an input.
 */
#include "split/output_names.h"

#include <cstdio>
#include <optional>

namespace qx {

output_names output_names_for(const settings& s, const path_parts& parts,
                              bool one_upload_file, bool upload_is_directory) {
  output_names names;
  names.base = parts.name;
  names.unplaced_base =
      s.parts_beside_source ? parts.drive + parts.dir + parts.name : parts.name;
  names.upload = s.upload_name;
  names.upload_is_directory = upload_is_directory;
  names.one_upload_file = one_upload_file;
  return names;
}

std::string output_name(const output_names& names, char letter, unsigned j) {
  const std::string& upload = names.upload;
  if (names.one_upload_file) {
    if (upload.empty()) return names.unplaced_base + ".upl";
    if (names.upload_is_directory)
      return in_directory(upload, names.base + ".upl");
    return upload;
  }
  char suffix[8];
  // The mask keeps the number at two hex digits, so the suffix is four characters and its end fits
  // the buffer: 'b' with 171 gives ".bab".
  std::snprintf(suffix, sizeof suffix, ".%c%02x", letter, j & 0xFFu);
  if (upload.empty()) return names.unplaced_base + suffix;
  if (names.upload_is_directory)
    return in_directory(upload, names.base + suffix);
  return upload + suffix;
}

void refuse_outputs_that_are_inputs(reporter& report, file_system& files,
                                    const opened_source& source,
                                    const send_template& sender,
                                    const std::vector<std::string>& outputs) {
  // Taken from the open handle, so it is the file being read, whatever its path leads to by now.
  std::optional<file_identity> read = source.handle->identity();
  if (!read) report.end(ending::source_unreadable, source.source_path);
  for (const std::string& name : outputs) {
    std::optional<file_identity> there = files.identity(name);
    // An output without an identity is passed over first; two empty optionals would compare equal.
    if (there && (there == read || there == sender.identity))
      report.end(ending::cannot_write, name);
  }
}

}  // namespace qx
