#include "split/received_part.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/memory_file_system.h"

namespace qx {
namespace {

using namespace std::string_literals;

TEST(ReceivedPart, NamedAsALaterPartOrARecoveryPart) {
  const struct {
    const char* ext;
    bool received;
  } cases[] = {
      {".b02", true},  {".B02", true},   {".bff", true},  {".BfF", true},
      {".b10", true},  {".r01", true},   {".R0a", true},  {".rff", true},
      {".b01", false}, {".b00", false},  {".r00", false}, {".u02", false},
      {".b2", false},  {".b002", false}, {"b02", false},  {".bg2", false},
      {".r0x", false}, {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.received, names_received_part(c.ext)) << c.ext;
}

TEST(ReceivedPart, BeginsWithAMagicWhateverFollows) {
  const struct {
    std::string bytes;
    bool magic;
  } cases[] = {
      {">QX<\n05\n", true},
      {">Qx<", true},          // the X in either case, as parts are read
      {">QXR<\n01\n", true},   // a recovery part
      {">QXR2<\n01\n", true},  // and its second version
      {">QXRanything", true},
      {"ie\x01\x01", true},      // old style: a count and a number
      {"ie\x05\x09rest", true},  // the number may exceed the count
      {"ie\x00\x01"s, false},    // a count of 0
      {"ie\x03\x00"s, false},    // a number of 0
      {"ie\x03", false},         // ends before the number
      {">QX", false},
      {">QY<", false},
      {">qX<", false},
      {">QxR<", false},
      {"<QX>", false},
      {"a text that is no part\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    testing::memory_file_system fs;
    fs.put("name.b05", c.bytes);
    std::unique_ptr<file> f = fs.open_read("name.b05");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(c.magic, begins_with_part_magic(*f)) << c.bytes;
  }
}

}  // namespace
}  // namespace qx
