/*
 * Chooses which recovery parts to write and under what names, then fixes where every piece of them
 * stands. With separate files each part starts at offset 0; in an upload the running offset
 * carries on from one part to the next. Header and trailer are written with provisional CRCs, and
 * the offsets kept in each output let the pass fill in the data and the commit overwrite those
 * pieces in place.
 */
#include "split/recovery_layout.h"

#include <utility>

#include "files/filetime.h"
#include "format/autobin.h"
#include "split/send_command.h"

namespace qx {
namespace {

// The name a recovery part carries in its AUTOBIN line: beside the data
// parts, under their base name.
std::string recovery_name(const planned_source& source, unsigned number) {
  return source.path_parts.name + recovery_file_suffix(number);
}

// What stands in front of a wrapped recovery part of size bytes: the send
// command, the title line, the signature line and the "#BIN#" line.
bin_front front_of(const settings& s, const planned_split& split,
                   unsigned number, unsigned count, std::int64_t size,
                   std::uint32_t now_dostime) {
  const planned_source& source = split.source;
  std::string lead;
  if (source.plan.has(OPT_SEND))
    lead += recovery_send_command_bytes(s, split.sender.text,
                                        send_target_of(source), number, count);
  lead += bin_recovery_title_line(s.line_sep, number, count, source.header_name,
                                  source.plan.split_size);
  return bin_front_of(std::move(lead), s.line_sep, size, now_dostime,
                      recovery_name(source, number));
}

}  // namespace

// The selection is consulted only when a range was given: a count of 3 without one yields 1, 2, 3,
// and no count at all yields an empty list.
std::vector<unsigned> recovery_numbers(const settings& s,
                                       const part_selection& recovery_wanted) {
  std::vector<unsigned> numbers;
  const auto count = static_cast<unsigned>(s.recovery_count.value_or(0));
  for (unsigned k = 1; k <= count; ++k)
    if (!s.recovery_range || recovery_wanted[k]) numbers.push_back(k);
  return numbers;
}

std::string recovery_file_name(const split_plan& plan,
                               const output_names& outputs, unsigned number) {
  if (!plan.has(OPT_BIN))
    return outputs.unplaced_base + recovery_file_suffix(number);
  return output_name(outputs, 'v', number);
}

recovery_header recovery_header_of(const planned_source& source,
                                   unsigned number, unsigned count,
                                   std::uint32_t whole_crc) {
  recovery_header h;
  h.recovery_number = number;
  h.recovery_count = count;
  h.part_count = static_cast<std::uint32_t>(source.plan.part_count);
  h.split_size = source.plan.split_size;
  h.total_length = source.plan.file_length;
  h.file_name = source.header_name;
  h.timestamp_text = source.timestamp_text;
  h.whole_file_crc = whole_crc;
  // The pass calls slice_layout_for with the same split size and part count, so the size named
  // here is the one its slice CRCs are cut by.
  h.slice_size = static_cast<std::int32_t>(
      slice_layout_for(h.split_size, h.part_count).slice_size);
  return h;
}

std::vector<recovery_output> lay_out_recovery_parts(
    run_services& run, const settings& s, const planned_split& split,
    const std::vector<unsigned>& numbers, unsigned count,
    std::optional<std::uint32_t> data_crc, open_upload* upload) {
  const split_plan& plan = split.source.plan;
  // Sized once and not grown afterwards, so the elements stay put while target points at a handle
  // obtained from own.
  std::vector<recovery_output> outputs(numbers.size());
  const std::int64_t data_size = recovery_data_size(plan.split_size);
  // The clock is read once, so all wrapped parts laid out here carry the same time.
  const std::uint32_t now_dostime =
      plan.has(OPT_BIN) ? dos_time_from_unix(run.clock()) : 0;
  const bool single = upload != nullptr;
  const bool pad = single && plan.has(OPT_PAD);
  std::int64_t at = single ? upload->end : 0;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    recovery_output& out = outputs[k];
    out.number = numbers[k];
    out.name = recovery_file_name(plan, split.outputs, out.number);
    if (single) {
      out.target = &upload->file.handle();
    } else {
      if (!out.own.create(run.files, out.name, out.buffer))
        run.report.end(ending::cannot_write, out.name);
      out.target = &out.own.handle();
      at = 0;
    }
    const recovery_header h = recovery_header_of(split.source, out.number,
                                                 count, data_crc.value_or(0));
    const std::string header = recovery_header_bytes(h);
    const std::int64_t in_front = recovery_data_offset(h);
    // The size announced in the lines in front runs from the header to the trailer; it counts
    // neither those lines nor any padding.
    const bin_front front =
        plan.has(OPT_BIN)
            ? front_of(s, split, out.number, count,
                       in_front + data_size + recovery_trailer_size,
                       now_dostime)
            : bin_front{};
    // An offset of 0 means no "#BIN#" line has been recorded yet, so only the first part can set
    // it. This must come before the padding below, which is computed from it.
    if (single && upload->bin_offset == 0)
      upload->bin_offset = at + front.signature_end;
    // Offsets in front are relative to the part's start, so at is added. With at 1000, 200 bytes
    // of lines and 300 of header and slice table, header_at is 1200 and data_at 1500.
    out.header_at = at + static_cast<std::int64_t>(front.bytes.size());
    out.crc_field = plan.has(OPT_BIN) ? at + front.crc_field : -1;
    out.data_at = out.header_at + in_front;
    // The zero only holds the trailer's place until the commit knows the CRC. Written behind the
    // still missing data, it brings the file to its full length.
    std::string tail = recovery_trailer_bytes(0);
    if (pad) tail += bin_padding(upload->bin_offset);
    if (!out.target->write_at(at, front.bytes.data(), front.bytes.size()) ||
        !out.target->write_at(out.header_at, header.data(), header.size()) ||
        !out.target->write_at(out.data_at + data_size, tail.data(),
                              tail.size()))
      run.report.end(ending::cannot_write, out.name);
    // In an upload the next part starts right behind this tail, padding included; separate files
    // reset at to 0 above.
    at = out.data_at + data_size + static_cast<std::int64_t>(tail.size());
  }
  return outputs;
}

}  // namespace qx
