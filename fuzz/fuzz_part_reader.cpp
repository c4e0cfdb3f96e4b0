// The part readers on arbitrary bytes: nothing a part holds makes a reader
// store beyond its buffers or keep more than the limits allow.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "files/names.h"
#include "format/part_reader.h"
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
  // every place of a header; the rest is the part file.
  const std::size_t buffer = 1 + data[0] % 64;
  auto content = std::make_shared<testing::memory_content>();
  content->data.assign(data + 1, data + size);
  testing::memory_file f(content, false);
  page_buffer stream_buffer(buffer);
  input_stream in(f, stream_buffer);

  switch (read_part_style(in)) {
    case part_style::not_a_part_file:
      break;
    case part_style::new_style: {
      part_header h;
      if (read_part_header(in, h) != header_result::accepted) break;
      check(h.file_name.size() <= name_text_limit);
      check(h.timestamp_text.size() <= 14);
      std::int64_t expected = h.split_size > 0 ? h.split_size % 70000 : 0;
      std::uint8_t block[4096];
      while (expected > 0) {
        std::size_t n =
            in.read(block, static_cast<std::size_t>(std::min<std::int64_t>(
                               expected, std::int64_t{sizeof block})));
        if (n == 0) break;
        expected -= static_cast<std::int64_t>(n);
      }
      std::uint32_t acc = 0xFFFFFFFFu;
      read_part_trailer(in, acc);
      break;
    }
    case part_style::old_style: {
      old_part_header h = read_old_part_header(in);
      check(h.part_count >= -1 && h.part_count <= 255);
      check(h.part_number >= -1 && h.part_number <= 255);
      if (h.part_number == 1) {
        if (std::optional<std::string> name = read_old_part_name(in))
          check(name->size() <= name_text_limit);
      } else {
        skip_old_part_name(in);
      }
      read_old_part_time(in);
      break;
    }
  }
  return 0;
}
