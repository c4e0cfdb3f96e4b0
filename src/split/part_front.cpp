/*
 * Builds what stands in front of a part's data and works out from the sizes where each part starts
 * in a shared upload file. front_of makes the part header first, since the AUTOBIN lines need its
 * size, and then puts it behind those lines. lay_out_upload builds each selected front just to
 * measure it; the writers build it again, so both must use the same framing or the offsets no
 * longer fit.
 */
#include "split/part_front.h"

#include <utility>

#include "format/autobin.h"
#include "format/part_file.h"
#include "split/send_command.h"

namespace qx {
namespace {

// The name a part carries in its AUTOBIN line.
std::string bin_name(const planned_source& source, unsigned j) {
  const path_parts& parts = source.path_parts;
  if (!source.plan.no_split) return part_file_name(parts.name, j);
  // An unsplit source keeps its own name, with a dot only when it has an extension: "report" and
  // "tx" give "report.tx".
  return parts.ext.empty() ? parts.name : parts.name + "." + parts.ext;
}

}  // namespace

part_front front_of(const part_framing& framing, unsigned j,
                    std::int64_t size) {
  const settings& s = framing.s;
  const planned_source& source = framing.source;
  const split_plan& plan = source.plan;
  const auto count = static_cast<unsigned>(plan.part_count);
  const bool last = j == count;
  part_front f;
  if (!plan.no_split) {
    if (s.new_format) {
      part_header h;
      h.part_number = j;
      h.part_count = count;
      h.split_size = plan.split_size;
      h.total_length = plan.file_length;
      h.file_name = source.header_name;
      h.timestamp_text = source.timestamp_text;
      f.header = part_header_bytes(h);
    } else {
      // The CRC goes in as 0 because the data has not been read yet; the part's writer patches the
      // field once it is known.
      f.header = old_part_header_bytes(count, j, source.header_name, last,
                                       source.source_dostime, 0);
    }
  }
  if (plan.has(OPT_BIN)) {
    std::string lead;
    if (plan.has(OPT_SEND))
      lead += send_command_bytes(s, framing.send_template,
                                 send_target_of(source), j);
    if (!plan.no_split)
      lead += bin_title_line(s.line_sep, j, count, source.header_name,
                             plan.split_size);
    // The size passed on covers header, data and trailer, but not the lines of lead.
    bin_front bin = bin_front_of(
        std::move(lead), s.line_sep,
        static_cast<std::int64_t>(f.header.size()) + size +
            trailer_size(framing),
        plan.no_split ? source.source_dostime : framing.now_dostime,
        bin_name(source, j));
    f.bytes = std::move(bin.bytes);
    f.crc_field = bin.crc_field;
    f.signature_end = bin.signature_end;
  }
  // Taken before the header is appended, so it is the length of all that precedes it, 0 without
  // OPT_BIN.
  f.header_at = static_cast<std::int64_t>(f.bytes.size());
  f.bytes += f.header;
  return f;
}

std::int64_t trailer_size(const part_framing& framing) {
  return framing.source.plan.no_split || !framing.s.new_format
             ? 0
             : part_trailer_size;
}

upload_layout lay_out_upload(const part_framing& framing,
                             const part_selection& part_wanted, unsigned last) {
  const split_plan& plan = framing.source.plan;
  const bool bin = plan.has(OPT_BIN);
  upload_layout layout;
  // One entry more than last lets the part number be the index; entry 0 stays -1.
  layout.at.assign(last + 1, -1);
  std::int64_t at = 0;
  for (unsigned j = 1; j <= last; ++j) {
    if (!part_selected(plan, part_wanted, j)) continue;
    layout.at[j] = at;
    const std::int64_t size = part_data_size(plan, j);
    part_front front = front_of(framing, j, size);
    // Set by the first selected part only, 0 meaning not set yet; the padding of every later part
    // counts from this same place.
    if (bin && layout.bin_offset == 0)
      layout.bin_offset = at + front.signature_end;
    // With a front of 300 bytes, 1000 bytes of data, no trailer and no padding, a first part at 0
    // puts the next at 1300.
    at += static_cast<std::int64_t>(front.bytes.size()) + size +
          trailer_size(framing);
    if (bin && plan.has(OPT_PAD))
      at += static_cast<std::int64_t>(bin_padding(layout.bin_offset).size());
  }
  layout.length = at;
  return layout;
}

}  // namespace qx
