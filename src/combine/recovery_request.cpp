#include "combine/recovery_request.h"

#include <algorithm>
#include <cstdio>

#include "arith/erasure_code.h"

namespace qx {
namespace {

std::string hex(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%x", n);
  return text;
}

// Ascending numbers as a range list: runs of two or more as "a-b".
std::string range_of(const std::vector<unsigned>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += hex(numbers[i]);
    if (j > i) text += "-" + hex(numbers[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

std::string split_parameter_for(const set_key& set) {
  const std::int64_t length = set.total_length;
  const std::int64_t size = set.split_size;
  const std::int64_t count = set.part_count;
  // A part size is taken as given once it needs no more than 255 parts,
  // with one byte to spare; a count gives parts of the length divided by
  // it, rounded up.
  if (size > 255 && (length + 255) / 255 <= size)
    return "-" + std::to_string(size);
  if (count >= 2 && (length + count - 1) / count == size)
    return "-" + std::to_string(count);
  return "-" + std::to_string(size);
}

recovery_request request_for(const set_key& set, unsigned needed,
                             const std::vector<unsigned>& held) {
  recovery_request r;
  const unsigned most = std::min<unsigned>(
      static_cast<unsigned>(max_recovery_blocks), set.part_count);
  for (unsigned j = 1; j <= most && r.numbers.size() < needed; ++j)
    if (std::find(held.begin(), held.end(), j) == held.end())
      r.numbers.push_back(j);
  if (r.numbers.empty()) return r;
  r.range = range_of(r.numbers);
  r.command = "qx " + set.file_name + " " + split_parameter_for(set) + " -p " +
              std::to_string(r.numbers.back()) + " -pr " + r.range;
  return r;
}

}  // namespace qx
