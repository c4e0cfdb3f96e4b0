/*
 * Pins both CRCs to fixed values for nine digits; the CRC-32 accumulator starts as all ones and is
 * inverted at the end.
 */
#include "format/crc.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qx {
namespace {

TEST(Crc, CheckValues) {
  std::string_view digits = "123456789";
  EXPECT_EQ(0xBEEF, crc16_fold(0, digits.data(), digits.size()));
  EXPECT_EQ(0xCBF43926u,
            ~crc32_fold(0xFFFFFFFFu, digits.data(), digits.size()));
}

}  // namespace
}  // namespace qx
