#include "arith/crc32_joiner.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/patterned.h"

namespace qx {
namespace {

std::uint32_t zlib_crc32(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uInt>(bytes.size())));
}

// One joiner over pieces of lengths that repeat, alternate and change, the
// empty ones and those whose CRC is 0 among them, gives zlib's CRC of the
// whole at every step.
TEST(Crc32Joiner, JoinsPiecesAsTheWholeIsChecked) {
  const std::size_t lengths[] = {0,    1,    512, 512, 512, 100,  512,  100,
                                 512,  3,    0,   4,   7,   4096, 4096, 1,
                                 4096, 4096, 512, 100, 512, 65536};
  const std::string source = testing::patterned(1 << 18, 91);
  crc32_joiner joiner;
  std::uint32_t crc = 0;
  std::size_t at = 0;
  for (std::size_t length : lengths) {
    SCOPED_TRACE(at);
    const std::string piece = source.substr(at, length);
    crc = joiner.join(crc, zlib_crc32(piece), length);
    at += length;
    EXPECT_EQ(zlib_crc32(source.substr(0, at)), crc);
  }
  // A piece whose CRC is 0 ("\x9d\x0a\xd9\x6d") is moved past all the
  // same: 0 times any factor is 0.
  const std::string zero_crc("\x9d\x0a\xd9\x6d", 4);
  ASSERT_EQ(0u, zlib_crc32(zero_crc));
  EXPECT_EQ(zlib_crc32(zero_crc + "abc"), joiner.join(0, zlib_crc32("abc"), 3));
  EXPECT_EQ(
      zlib_crc32(std::string(4, '\0') + "abc"),
      joiner.join(zlib_crc32(std::string(4, '\0')), zlib_crc32("abc"), 3));
}

}  // namespace
}  // namespace qx
