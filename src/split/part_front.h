#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/range.h"
#include "common/settings.h"
#include "split/split_plan.h"

namespace qx {

/// What the bytes around the data of a split's parts are made of.
struct part_framing {
  const settings& s;
  const planned_source& source;
  const std::string& send_template;  // the -sf text, empty without
  std::uint32_t now_dostime;         // the time the wrapped parts' lines carry
};

/// What stands in front of a part's data: the send command, the AUTOBIN
/// lines and the part header, and where in it the fields and lines are
/// that are looked up later.
struct part_front {
  std::string bytes;
  std::string header;
  std::int64_t header_at = 0;
  std::int64_t crc_field = -1;      // the AUTOBIN CRC field, -1 without
  std::int64_t signature_end = -1;  // behind the signature line
};

/// The front of part j, whose data is size bytes.
part_front front_of(const part_framing& framing, unsigned j, std::int64_t size);

/// The bytes behind each part's data: the new style's trailer.
std::int64_t trailer_size(const part_framing& framing);

/// Where each part the run writes stands in one upload file.
struct upload_layout {
  std::vector<std::int64_t> at;  // by part number, -1 for one not written
  /// Behind the first "#BIN#" line, which the padding counts from.
  std::int64_t bin_offset = 0;
  std::int64_t length = 0;  // of the parts in it
};

/// Lays out the parts 1 to last that part_wanted selects in one upload
/// file: every byte in front of a part's data is known before the data is.
upload_layout lay_out_upload(const part_framing& framing,
                             const part_selection& part_wanted, unsigned last);

}  // namespace qx
