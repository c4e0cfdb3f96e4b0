#pragma once

#include <optional>
#include <string>

#include "common/run_services.h"
#include "files/file_system.h"

namespace qx {

/// The -sf template of the send commands, as it was read.
struct send_template {
  std::string text;  // its lines joined by LF, without a final one
  /// The template file: an output must never replace it.
  std::optional<file_identity> identity;
};

/// Reads the -sf template name: at most 512 bytes, every CR LF and lone CR
/// made an LF, a NUL ending the text, and one final LF dropped. A template
/// that cannot be read ends the run.
send_template read_send_template(run_services& run, const std::string& name);

}  // namespace qx
