// The recovery part reader on arbitrary bytes, of either version: nothing a
// recovery part holds makes the reader store beyond its buffers, a header
// it accepts is one the writer gives, byte for byte, with values in their
// ranges, and so is a slice table it takes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "arith/crc.h"
#include "arith/erasure_code.h"
#include "files/names.h"
#include "format/recovery_part.h"
#include "support/memory_file_system.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace qx;
  if (size == 0) return 0;
  // The first byte picks the stream's buffer size, so that refills fall at
  // every place of a header; the rest is the recovery part.
  const std::size_t buffer = 1 + data[0] % 64;
  const std::uint8_t* part = data + 1;
  const std::size_t part_size = size - 1;
  auto content = std::make_shared<testing::memory_content>();
  content->data.assign(part, part + part_size);
  testing::memory_file f(content, false);
  page_buffer stream_buffer(buffer);
  input_stream in(f, stream_buffer);

  recovery_header h;
  std::uint32_t acc = 0;
  if (read_recovery_header(in, h, acc) != recovery_read_result::accepted)
    return 0;
  check(h.file_name.size() <= name_text_limit);
  check(h.timestamp_text.empty() || h.timestamp_text.size() == 14);
  check(h.recovery_number >= 1 && h.recovery_number <= h.recovery_count);
  check(h.recovery_count <= static_cast<std::uint32_t>(max_recovery_blocks));
  check(h.part_count >= 1 &&
        h.part_count <= static_cast<std::uint32_t>(max_data_blocks));
  check(h.split_size > 0 && h.total_length > 0);

  check(h.version == 1 || h.version == 2);
  const slice_layout layout = slice_layout_for(h.split_size, h.part_count);
  check(h.version == 1 ? h.slice_size == recovery_data_size(h.split_size)
                       : h.slice_size == layout.slice_size);

  // What was accepted is what the writer gives for those values, and the
  // accumulator is that of those bytes.
  const std::string header = recovery_header_bytes(h);
  check(header.size() <= part_size &&
        std::memcmp(header.data(), part, header.size()) == 0);
  check(in.position() == static_cast<std::int64_t>(header.size()));
  check(acc == crc32_fold(0xFFFFFFFFu, header.data(), header.size()));

  // The slice table: a table taken is the one its values give, of the
  // layout's size, and the stream stands at the data.
  slice_table table;
  const std::uint32_t header_acc = acc;
  if (!read_slice_table(in, h, table, acc)) {
    check(table.data_crcs.empty() && table.own_crcs.empty());
    check(acc == header_acc);
    return 0;
  }
  const std::size_t per_block =
      h.version == 1 || layout.slice_count == 1 ? 0 : layout.slice_count;
  check(table.data_crcs.size() == h.part_count * per_block);
  check(table.own_crcs.size() == per_block);
  check(in.position() == recovery_data_offset(h));
  if (h.version == 2) {
    const std::string table_bytes = slice_table_bytes(table);
    check(static_cast<std::int64_t>(table_bytes.size()) == slice_table_size(h));
    check(header.size() + table_bytes.size() <= part_size &&
          std::memcmp(table_bytes.data(), part + header.size(),
                      table_bytes.size()) == 0);
    check(acc ==
          crc32_fold(header_acc, table_bytes.data(), table_bytes.size()));
  } else {
    check(acc == header_acc);
  }

  // The data, as far as the file holds it, then the CRC-32 line.
  std::int64_t expected = recovery_data_size(h.split_size);
  std::uint8_t block[4096];
  while (expected > 0) {
    std::size_t n =
        in.read(block, static_cast<std::size_t>(std::min<std::int64_t>(
                           expected, std::int64_t{sizeof block})));
    if (n == 0) break;
    acc = crc32_fold(acc, block, n);
    expected -= static_cast<std::int64_t>(n);
  }
  const std::int64_t trailer_at = in.position();
  const bool holds = read_recovery_trailer(in, acc);
  // A trailer that holds is a whole one, read from bytes the file has.
  if (holds) {
    check(expected == 0);
    check(trailer_at + recovery_trailer_size <=
          static_cast<std::int64_t>(part_size));
  }
  return 0;
}
