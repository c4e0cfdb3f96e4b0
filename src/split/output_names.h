#pragma once

#include <string>
#include <vector>

#include "common/reporter.h"
#include "common/settings.h"
#include "files/file_system.h"
#include "files/path_parts.h"
#include "split/opened_source.h"
#include "split/send_template.h"

namespace qx {

/// Where the outputs of a split go, fixed when their names are formed.
struct output_names {
  std::string base;  // the part base name
  /// Where the outputs that no -u name places go, without their suffix:
  /// the part base name in the working directory, or beside the source
  /// when the start-up asks for that (settings::parts_beside_source).
  std::string unplaced_base;
  std::string upload;  // the -u or -u2 name, empty without one
  /// Whether upload names a directory to put the outputs in, as the file
  /// system showed it when the names were formed.
  bool upload_is_directory = false;
  bool one_upload_file = false;  // the one upload file of -u
};

/// The outputs of a source whose part base name and reduced extension
/// parts holds.
output_names output_names_for(const settings& s, const path_parts& parts,
                              bool one_upload_file, bool upload_is_directory);

/// The name of output file j of the split: a part (letter 'b'), the
/// wrapped part of -b and -u2 ('u'), the wrapped recovery part ('v'), or
/// the one upload file of -u; in the -u or -u2 directory when one is
/// given, after the -u2 name when one is given.
std::string output_name(const output_names& names, char letter, unsigned j);

/// Ends the run, before it creates anything, when one of outputs is the
/// source or the -sf template, under whatever name, link or spelling
/// reaches it ("qx x.b02 -2", "qx x.dat -u here/x.dat" with here a link to
/// "."): moved into place, the output would replace that file.
void refuse_outputs_that_are_inputs(reporter& report, file_system& files,
                                    const opened_source& source,
                                    const send_template& sender,
                                    const std::vector<std::string>& outputs);

}  // namespace qx
