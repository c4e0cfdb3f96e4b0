/*
 * Opens a recovery part, reads its header and slice table, and later checks its recovery data
 * against the CRCs it carries. examine_recovery has to come first: it leaves the open handle, the
 * data offset and the running CRC accumulator in the recovery_file, and check_recovery_data goes
 * on from those three. header_as_parts_read puts a recovery header into the form of a data part's,
 * so that the two can be compared field by field.
 */
#include "combine/recovery_set.h"

#include <algorithm>

#include "arith/crc.h"
#include "arith/erasure_code.h"
#include "files/names.h"
#include "files/streams.h"

namespace qx {

part_header header_as_parts_read(const recovery_header& r) {
  part_header h{0,           r.part_count,    r.split_size, r.total_length,
                r.file_name, r.timestamp_text};
  fold_83_case(h.file_name);
  if (h.timestamp_text.empty()) {
    // The word ends at the first space or newline and is cut to 14 characters; where neither is
    // found, npos loses to 14 in the minimum.
    const std::string signature = part_signature_line();
    h.timestamp_text = signature.substr(
        0, std::min<std::size_t>(signature.find_first_of(" \n"), 14));
  }
  return h;
}

std::optional<recovery_file> examine_recovery(file_system& files,
                                              const found_file& found,
                                              unsigned slot) {
  recovery_file r;
  r.slot = slot;
  r.found = found;
  r.handle = files.open_read(found.open_path);
  if (!r.handle) return r;
  r.id = r.handle->identity();
  r.size = r.handle->size();
  page_buffer buffer(part_header_buffer * 4);
  input_stream in(*r.handle, buffer);
  switch (read_recovery_header(in, r.header, r.header_acc)) {
    // After a failed read the missing magic proves nothing, so the file is kept as unreadable, the
    // reading it started with, and not dismissed as a stranger.
    case recovery_read_result::not_a_recovery_part:
      if (in.failed()) return r;
      return std::nullopt;
    case recovery_read_result::corrupted_header:
      // One that cannot be read is not known to be bad.
      if (!in.failed()) r.reading = recovery_reading::damaged;
      return r;
    case recovery_read_result::accepted:
      break;
  }
  // The data stands behind the slice table.
  slice_table table;
  if (!read_slice_table(in, r.header, table, r.header_acc)) {
    if (!in.failed()) r.reading = recovery_reading::damaged;
    return r;
  }
  r.data_slice_crcs = std::move(table.data_crcs);
  r.own_slice_crcs = std::move(table.own_crcs);
  // Taken only once the table is read, so that the offset and header_acc both stand at the first
  // byte of recovery data.
  r.data_offset = in.position();
  r.reading = recovery_reading::accepted;
  return r;
}

block_layout layout_of(const recovery_header& r) {
  block_layout layout = whole_block_layout(static_cast<int>(r.part_count),
                                           r.split_size, r.total_length);
  if (r.version < 2) return layout;
  const slice_layout slices = slice_layout_for(r.split_size, r.part_count);
  layout.slice_size = slices.slice_size;
  layout.slice_count = slices.slice_count;
  return layout;
}

void check_recovery_data(recovery_file& r, const block_layout& layout,
                         progress_line& progress) {
  r.data_checked = true;
  r.slice_intact.assign(layout.slice_count, false);
  page_buffer buffer(stream_buffer_size);
  input_stream in(*r.handle, buffer);
  if (!in.seek(r.data_offset)) {
    r.data_unreadable = true;
    return;
  }
  const bool own_crcs = r.own_slice_crcs.size() == layout.slice_count;
  // The part CRC-32 runs on from the header and slice table, so it starts from their accumulator
  // and not afresh.
  std::uint32_t acc = r.header_acc;
  std::int64_t at = 0;
  std::uint32_t slice_acc = 0xFFFFFFFFu;
  const std::int64_t size = layout.coded_size();
  while (at < size) {
    std::span<const std::uint8_t> block =
        in.next_block(static_cast<std::size_t>(
            std::min<std::int64_t>(size - at, stream_buffer_size)));
    if (block.empty()) break;
    progress.advance(static_cast<std::int64_t>(block.size()));
    acc = crc32_fold(acc, block.data(), block.size());
    // The slices' own CRCs, where the part carries them.
    while (own_crcs && !block.empty()) {
      const std::uint32_t s = layout.slice_of(at);
      const std::int64_t slice_end =
          layout.slice_begin(s) + layout.coded_slice_length(s);
      // A block may end inside a slice or span several: with slices of 6000 bytes, a block of
      // 10000 is folded as 6000 and 4000, and the next block's first 2000 finish the second slice.
      const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(
          slice_end - at, static_cast<std::int64_t>(block.size())));
      slice_acc = crc32_fold(slice_acc, block.data(), piece);
      at += static_cast<std::int64_t>(piece);
      block = block.subspan(piece);
      if (at == slice_end) {
        r.slice_intact[s] = ~slice_acc == r.own_slice_crcs[s];
        slice_acc = 0xFFFFFFFFu;
      }
    }
    // Adds nothing where the loop above ran, as it has moved at and emptied the block already.
    at += static_cast<std::int64_t>(block.size());
  }
  // A file cut short leaves at below size and fails here, yet slices completed before the cut keep
  // their own verdict.
  r.whole_holds = at == size && read_recovery_trailer(in, acc);
  if (in.failed()) {
    r.data_unreadable = true;
    // After a read error even slices that matched are given up.
    r.slice_intact.assign(layout.slice_count, false);
    return;
  }
  // A part that carries its slices' CRCs is sound only where they hold,
  // whatever its CRC-32 says: one that holds over slices that do not was
  // made to hold.
  if (!own_crcs) r.slice_intact.assign(layout.slice_count, r.whole_holds);
  if (std::find(r.slice_intact.begin(), r.slice_intact.end(), false) !=
      r.slice_intact.end())
    r.whole_holds = false;
}

}  // namespace qx
