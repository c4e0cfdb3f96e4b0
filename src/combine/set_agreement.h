#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/part_file.h"

namespace qx {

// Which set a directory's files belong to is decided by what they agree
// on, never by a single witness: a part 1 of a later cut, or a recovery
// part of an edited version sent later, is one voice among the others.

/// What every part of one set says alike: the count, the sizes, the name
/// and the time, as the part reader reads them.
struct set_key {
  std::uint32_t part_count = 0;
  std::int32_t split_size = 0;
  std::int32_t total_length = 0;
  std::string file_name;
  std::string timestamp_text;

  friend bool operator==(const set_key&, const set_key&) = default;
};

set_key key_of(const part_header& h);

/// One file's say: a data part whose header passed its checks, or a
/// recovery part, which also names the whole file's CRC-32, as the last
/// data part does in its trailer.
struct witness {
  set_key key;
  std::optional<std::uint32_t> whole_file_crc;
  bool recovery = false;
  bool first_part = false;  // the file in part 1's place
  unsigned number = 0;      // the part's or recovery part's it says it is
};

/// The set the witnesses name, and the whole file's CRC-32 its recovery
/// parts agree on.
struct set_decision {
  std::optional<set_key> key;
  std::optional<std::uint32_t> whole_file_crc;
};

/// Decides the set from the witnesses, which come in the order of their
/// names: data parts by number, then recovery parts by number.
///
/// Where a recovery part speaks, the key most witnesses share is the set's,
/// whatever number the minority has (part 1 included); of keys that tie,
/// part 1's, else the first named. Without recovery parts part 1 decides,
/// as it always has, unless the later parts all agree on another key: then
/// part 1 is the stranger. Of the witnesses of that key that name the
/// whole file's CRC-32, most decide it, ties going to the one most
/// recovery parts name, then to the first.
set_decision decide_set(std::span<const witness> witnesses);

}  // namespace qx
