#include "format/part_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "files/streams.h"
#include "support/memory_file_system.h"
#include "support/reference_parts.h"

namespace qx {
namespace {

// Reads the header of a part made of text, its NUL and its CRC-16 line,
// into header as it stands.
header_result read_header_into(const std::string& text, part_header& header) {
  const std::string bytes = testing::reference_new_part(text, "", 0);
  auto content = std::make_shared<testing::memory_content>();
  content->data.assign(bytes.begin(), bytes.end());
  testing::memory_file f(content, false);
  page_buffer buffer(4096);
  input_stream in(f, buffer);
  if (read_part_style(in) != part_style::new_style)
    return header_result::not_a_part_file;
  return read_part_header(in, header);
}

// The fields of a later part's header are read into the record the set's
// first part filled: a line the header leaves out, and a number line with no
// digits in it, leave its value there. A line that the text's last LF
// begins is there, empty: the name line behind the length's LF is an empty
// name.
TEST(PartReader, WhatAHeaderDoesNotSayStaysAsItWas) {
  const part_header first{1, 5, 20000, 100000, "data.bin", "20000310120000"};
  // The first part's values, but for what the header of part 3 says.
  auto third = [&](std::int32_t split, std::int32_t length,
                   const std::string& name) {
    return part_header{3, 5, split, length, name, first.timestamp_text};
  };
  const part_header as_third = third(20000, 100000, "data.bin");
  part_header as_first = as_third;
  as_first.part_number = 1;
  const std::string tail = "\n20000310120000\n.QX V2.00g (20000310)\n";
  struct {
    const char* what;
    std::string text;
    part_header want;
  } cases[] = {
      {"every line", ">QX<\n03\n05\n20000\n100000\ndata.bin" + tail, as_third},
      {"other values",
       ">QX<\n0a\nFF\n+7\n-9\nOTHER.BIN\n19991231235958\n",
       {10, 255, 7, -9, "other.bin", "19991231235958"}},
      {"ends behind the count", ">QX<\n03\n05\n", as_third},
      {"ends behind the length", ">QX<\n03\n05\n4000\n8000",
       third(4000, 8000, "data.bin")},
      {"ends behind the name", ">QX<\n03\n05\n20000\n100000\nx.y\n",
       third(20000, 100000, "x.y")},
      {"ends with the length's LF", ">QX<\n03\n05\n20000\n100000\n",
       third(20000, 100000, "")},
      {"no digits in the number", ">QX<\nzz\n05\n20000\n100000", as_first},
      {"a sign alone in the count", ">QX<\n03\n-\n20000\n100000", as_third},
      {"no digits in the split size", ">QX<\n03\n05\nx20\n100000", as_third},
      {"a sign alone in the length", ">QX<\n03\n05\n20000\n+", as_third},
      {"hex in the split size", ">QX<\n03\n05\nA0\n100000", as_third},
  };
  auto fields = [](const part_header& h) {
    return std::tie(h.part_number, h.part_count, h.split_size, h.total_length,
                    h.file_name, h.timestamp_text);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    part_header h = first;
    ASSERT_EQ(header_result::accepted, read_header_into(c.text, h));
    EXPECT_EQ(fields(c.want), fields(h));
  }
}

}  // namespace
}  // namespace qx
