/*
 * Completes recovery parts whose data the pass has already written: the header and slice table go
 * in front of it and the trailer behind it, at the offsets the layout reserved. Part checksums are
 * combined from the pass's sums and the few bytes made here, so no recovery data is read back.
 * Separate files are committed one by one, an upload once after the loop.
 */
#include "split/recovery_commit.h"

#include <cassert>
#include <cstdint>

#include "arith/crc.h"
#include "format/autobin.h"
#include "format/recovery_part.h"

namespace qx {
namespace {

// Starting from all ones and inverting the result gives a finished CRC, the form own.crc32 has too
// when the two are combined.
std::uint32_t crc32_of(const std::string& bytes) {
  return ~crc32_fold(0xFFFFFFFFu, bytes.data(), bytes.size());
}

}  // namespace

void commit_recovery_parts(reporter& report, const planned_source& source,
                           unsigned count,
                           std::vector<recovery_output>& outputs,
                           const recovery_pass_sums& sums, staged_file* upload,
                           const std::string& upload_name) {
  const std::int64_t data_size = recovery_data_size(source.plan.split_size);
  // A set of one slice has an empty table; its slices serve the CRCs.
  const bool one_slice = sums.layout.slice_count == 1;
  slice_table table;
  if (!one_slice) table.data_crcs = sums.data_slices;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    recovery_output& out = outputs[k];
    const recovery_data_sums& own = sums.outputs[k];
    const std::string header = recovery_header_bytes(
        recovery_header_of(source, out.number, count, sums.whole_crc));
    if (!one_slice) table.own_crcs = own.slice_crcs;
    const std::string in_front = header + slice_table_bytes(table);
    // A longer front would overwrite the start of the recovery data, a shorter one would leave a
    // gap before it.
    assert(out.header_at + static_cast<std::int64_t>(in_front.size()) ==
           out.data_at);
    const std::uint32_t part_crc = crc32_combine(
        crc32_of(in_front), own.crc32, static_cast<std::uint64_t>(data_size));
    // Inverting the finished CRC turns it back into the accumulator, the form handed to the
    // trailer.
    const std::string trailer = recovery_trailer_bytes(~part_crc);
    file& f = *out.target;
    bool written =
        f.write_at(out.header_at, in_front.data(), in_front.size()) &&
        f.write_at(out.data_at + data_size, trailer.data(), trailer.size());
    if (out.crc_field >= 0) {
      const std::string field =
          bin_crc_field_for(in_front, own.crc16, data_size, trailer);
      written =
          written && f.write_at(out.crc_field, field.data(), field.size());
    }
    // After a failed write the || skips the commit, so that part is not moved into place.
    if (!written ||
        (!upload && out.own.commit(durability::none) != commit_result::done))
      report.end(ending::cannot_write, out.name);
  }
  if (upload && upload->commit(durability::none) != commit_result::done)
    report.end(ending::cannot_write, upload_name);
}

}  // namespace qx
