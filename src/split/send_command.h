#pragma once

#include <cstdint>
#include <string>

#include "common/settings.h"

namespace qx {

/// What a send command names for one part.
struct send_target {
  std::string base_name;    // the part base name
  std::string ext;          // the reduced extension, without its dot
  std::string header_name;  // the source's name as part headers carry it
  std::uint32_t part_count = 1;
  bool no_split = false;
};

/// The mailbox send command in front of part j: the template read with -sf
/// when there is one, else the -s / -s2 command with the part's designation.
std::string send_command_bytes(const settings& s,
                               const std::string& send_template,
                               const send_target& target, unsigned j);

/// The send command in front of recovery part k of recovery_count: as for
/// a part, with the recovery part's own designation ("name.r01/04"), and
/// in a template %n its name and %P/%Q (%p/%q) its number and the recovery
/// count.
std::string recovery_send_command_bytes(const settings& s,
                                        const std::string& send_template,
                                        const send_target& target, unsigned k,
                                        std::uint32_t recovery_count);

/// Fills the template's placeholders for part j: %n part name, %o source
/// name, %P/%Q part number and count in hex, %p/%q in decimal, %% a "%".
/// Every LF becomes the line separator.
std::string expand_send_command(const std::string& send_template,
                                const std::string& header_name, unsigned j,
                                std::uint32_t part_count,
                                const std::string& line_sep);

}  // namespace qx
