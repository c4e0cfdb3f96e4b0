#include "combine/recovery_set.h"

#include <algorithm>

#include "files/lookup.h"
#include "files/names.h"
#include "files/streams.h"
#include "format/crc.h"
#include "format/erasure_code.h"

namespace qx {
namespace {

enum class opened { usable, rejected, not_recovery, unreadable };

// Opens the recovery part of the given number and reads its header.
opened open_recovery(file_system& files, const part_set_location& location,
                     unsigned number, recovery_file& out) {
  std::optional<found_file> found =
      find_set_file(files, location, recovery_file_suffix(number),
                    upper_recovery_file_suffix(number));
  if (!found) return opened::not_recovery;
  out.number = number;
  out.found = *found;
  out.handle = files.open_read(found->open_path);
  if (!out.handle) return opened::unreadable;
  out.id = out.handle->identity();
  page_buffer buffer(part_header_buffer * 4);
  input_stream in(*out.handle, buffer);
  switch (read_recovery_header(in, out.header, out.header_acc)) {
    case recovery_read_result::not_a_recovery_part:
      return in.failed() ? opened::unreadable : opened::not_recovery;
    case recovery_read_result::corrupted_header:
      // One that cannot be read is not known to be bad: it stays.
      return in.failed() ? opened::unreadable : opened::rejected;
    case recovery_read_result::accepted:
      break;
  }
  if (out.header.recovery_number != number) return opened::rejected;
  slice_table table;
  if (!read_slice_table(in, out.header, table, out.header_acc))
    return in.failed() ? opened::unreadable : opened::rejected;
  out.data_offset = in.position();
  return opened::usable;
}

bool same_set(const recovery_header& r, const part_header& h) {
  const part_header as_read = header_as_parts_read(r);
  return as_read.part_count == h.part_count &&
         as_read.split_size == h.split_size &&
         as_read.total_length == h.total_length &&
         as_read.file_name == h.file_name &&
         as_read.timestamp_text == h.timestamp_text;
}

enum class data_check { intact, damaged, unreadable };

// Reads the recovery data and the line behind it: whether the part's
// CRC-32 holds. A part that cannot be read is not known to be bad.
data_check check_data_of(recovery_file& part) {
  page_buffer buffer(stream_buffer_size);
  input_stream in(*part.handle, buffer);
  if (!in.seek(part.data_offset)) return data_check::unreadable;
  std::uint32_t acc = part.header_acc;
  std::int64_t left = recovery_data_size(part.header.split_size);
  while (left > 0) {
    std::span<const std::uint8_t> block =
        in.next_block(static_cast<std::size_t>(
            std::min<std::int64_t>(left, stream_buffer_size)));
    if (block.empty()) break;
    acc = crc32_fold(acc, block.data(), block.size());
    left -= static_cast<std::int64_t>(block.size());
  }
  bool holds = left == 0 && read_recovery_trailer(in, acc);
  if (in.failed()) return data_check::unreadable;
  return holds ? data_check::intact : data_check::damaged;
}

}  // namespace

part_header header_as_parts_read(const recovery_header& r) {
  part_header h{0,           r.part_count,    r.split_size, r.total_length,
                r.file_name, r.timestamp_text};
  fold_83_case(h.file_name);
  if (h.timestamp_text.empty()) {
    const std::string signature = part_signature_line();
    h.timestamp_text = signature.substr(
        0, std::min<std::size_t>(signature.find_first_of(" \n"), 14));
  }
  return h;
}

bool has_recovery_files(file_system& files, const part_set_location& location) {
  return find_first(files, location.open_base + ".r??").has_value();
}

std::optional<recovery_file> first_recovery_part(
    file_system& files, const part_set_location& location) {
  if (!has_recovery_files(files, location)) return std::nullopt;
  for (unsigned j = 1; j <= max_recovery_blocks; ++j) {
    recovery_file part;
    if (open_recovery(files, location, j, part) == opened::usable) return part;
  }
  return std::nullopt;
}

recovery_parts find_recovery_parts(file_system& files,
                                   const part_set_location& location,
                                   const set_identity& set, bool check_data) {
  recovery_parts result;
  if (!has_recovery_files(files, location)) return result;
  // Recovery block j is the same whatever the count a split made: parts of
  // a first split and of a later one that made more go together.
  std::optional<std::uint32_t> whole_crc = set.whole_file_crc;
  for (unsigned j = 1; j <= max_recovery_blocks; ++j) {
    recovery_file part;
    opened o = open_recovery(files, location, j, part);
    if (o == opened::not_recovery) continue;
    if (o == opened::unreadable) {
      result.unreadable.push_back(part.found);
      continue;
    }
    bool fits = o == opened::usable && same_set(part.header, set.header) &&
                (!whole_crc || part.header.whole_file_crc == *whole_crc);
    part.foreign = o == opened::usable && !fits;
    if (fits && check_data) {
      data_check c = check_data_of(part);
      if (c == data_check::unreadable) {
        result.unreadable.push_back(part.found);
        continue;
      }
      fits = c == data_check::intact;
    }
    if (!fits) {
      part.handle.reset();
      result.rejected.push_back(std::move(part));
      continue;
    }
    whole_crc = part.header.whole_file_crc;
    result.usable.push_back(std::move(part));
  }
  return result;
}

}  // namespace qx
