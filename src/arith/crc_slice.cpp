#include "arith/crc_slice.h"

#include <algorithm>
#include <cstring>

#include "arith/byte_order.h"

namespace qx {
namespace {

using crc16_rows = std::array<std::array<std::uint16_t, 256>, crc_slices>;
using crc32_rows = std::array<std::array<std::uint32_t, 256>, crc_slices>;

constexpr crc16_rows make_crc16_slice_table() {
  crc16_rows t{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned c = v << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    t[0][v] = static_cast<std::uint16_t>(c);
  }
  for (std::size_t k = 1; k < crc_slices; ++k) {
    for (unsigned v = 0; v < 256; ++v) {
      std::uint16_t c = t[k - 1][v];
      t[k][v] = static_cast<std::uint16_t>((c << 8) ^ t[0][c >> 8]);
    }
  }
  return t;
}

constexpr crc32_rows make_crc32_slice_table() {
  crc32_rows t{};
  for (std::uint32_t v = 0; v < 256; ++v) {
    std::uint32_t c = v;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][v] = c;
  }
  for (std::size_t k = 1; k < crc_slices; ++k) {
    for (unsigned v = 0; v < 256; ++v) {
      std::uint32_t c = t[k - 1][v];
      t[k][v] = (c >> 8) ^ t[0][c & 0xFF];
    }
  }
  return t;
}

// Copies with plain vector moves, 64 bytes at a time: the library's memcpy
// takes large blocks with "rep movsb", which some processors run at a
// fraction of the speed when source and destination are not aligned alike.
void copy_chunks(std::uint8_t* dest, const std::uint8_t* src, std::size_t n) {
  constexpr std::size_t chunk = 64;
  for (; n >= chunk; dest += chunk, src += chunk, n -= chunk) {
    std::memcpy(dest, src, chunk);
  }
  std::memcpy(dest, src, n);
}

template <class Crc, class Fold>
Crc fold_then_copy(Crc crc, std::uint8_t* dest, const std::uint8_t* src,
                   std::size_t n, Fold fold) {
  constexpr std::size_t piece = 4096;
  while (n > 0) {
    std::size_t take = std::min(n, piece);
    crc = fold(crc, src, take);
    copy_chunks(dest, src, take);
    dest += take;
    src += take;
    n -= take;
  }
  return crc;
}

}  // namespace

constexpr crc16_rows crc16_slice_table = make_crc16_slice_table();
constexpr crc32_rows crc32_slice_table = make_crc32_slice_table();

std::uint16_t crc16_fold_bytes(std::uint16_t crc, const std::uint8_t* p,
                               std::size_t n) {
  const auto& t = crc16_slice_table[0];
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>(((crc << 8) | p[i]) ^ t[crc >> 8]);
  }
  return crc;
}

std::uint32_t crc32_fold_bytes(std::uint32_t crc, const std::uint8_t* p,
                               std::size_t n) {
  const auto& t = crc32_slice_table[0];
  for (std::size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ t[(crc ^ p[i]) & 0xFF];
  return crc;
}

std::uint16_t crc16_fold_slice16(std::uint16_t crc, const std::uint8_t* p,
                                 std::size_t n) {
  // After 16 bytes B the accumulator is crc * x^128 + B mod P16: the two
  // accumulator bytes and the first 14 data bytes each go through a row,
  // the last two data bytes are already reduced.
  const auto& t = crc16_slice_table;
  for (; n >= 16; p += 16, n -= 16) {
    std::uint32_t w0 = load_u32_be(p), w1 = load_u32_be(p + 4);
    std::uint32_t w2 = load_u32_be(p + 8), w3 = load_u32_be(p + 12);
    // The data terms do not wait for the accumulator; only the last two
    // look-ups do.
    unsigned data =
        t[13][w0 >> 24] ^ t[12][(w0 >> 16) & 0xFF] ^ t[11][(w0 >> 8) & 0xFF] ^
        t[10][w0 & 0xFF] ^ t[9][w1 >> 24] ^ t[8][(w1 >> 16) & 0xFF] ^
        t[7][(w1 >> 8) & 0xFF] ^ t[6][w1 & 0xFF] ^ t[5][w2 >> 24] ^
        t[4][(w2 >> 16) & 0xFF] ^ t[3][(w2 >> 8) & 0xFF] ^ t[2][w2 & 0xFF] ^
        t[1][w3 >> 24] ^ t[0][(w3 >> 16) & 0xFF] ^ (w3 & 0xFFFF);
    crc =
        static_cast<std::uint16_t>(data ^ t[15][crc >> 8] ^ t[14][crc & 0xFF]);
  }
  return crc16_fold_bytes(crc, p, n);
}

std::uint32_t crc32_fold_slice16(std::uint32_t crc, const std::uint8_t* p,
                                 std::size_t n) {
  // Byte j of the 16 (the first four xored with the accumulator) is followed
  // by 15 - j more bytes, which row 15 - j accounts for.
  const auto& t = crc32_slice_table;
  for (; n >= 16; p += 16, n -= 16) {
    std::uint32_t w0 = load_u32_le(p) ^ crc, w1 = load_u32_le(p + 4);
    std::uint32_t w2 = load_u32_le(p + 8), w3 = load_u32_le(p + 12);
    // The terms of the last twelve bytes do not wait for the accumulator.
    std::uint32_t data =
        t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^
        t[8][w1 >> 24] ^ t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^
        t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^ t[3][w3 & 0xFF] ^
        t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
    crc = data ^ ((t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF]) ^
                  (t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24]));
  }
  return crc32_fold_bytes(crc, p, n);
}

std::uint16_t crc16_fold_copy_bytes(std::uint16_t crc, std::uint8_t* dest,
                                    const std::uint8_t* src, std::size_t n) {
  return fold_then_copy(crc, dest, src, n, crc16_fold_bytes);
}

std::uint32_t crc32_fold_copy_bytes(std::uint32_t crc, std::uint8_t* dest,
                                    const std::uint8_t* src, std::size_t n) {
  return fold_then_copy(crc, dest, src, n, crc32_fold_bytes);
}

std::uint16_t crc16_fold_copy_slice16(std::uint16_t crc, std::uint8_t* dest,
                                      const std::uint8_t* src, std::size_t n) {
  return fold_then_copy(crc, dest, src, n, crc16_fold_slice16);
}

std::uint32_t crc32_fold_copy_slice16(std::uint32_t crc, std::uint8_t* dest,
                                      const std::uint8_t* src, std::size_t n) {
  return fold_then_copy(crc, dest, src, n, crc32_fold_slice16);
}

}  // namespace qx
