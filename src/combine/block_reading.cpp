/*
 * Streams one part file's data into its place in the rebuilt file and settles which slices of the
 * block are sound. Both readers fold CRCs and write buffer by buffer, so bytes reach the target
 * before their check is known; afterwards only the marks in block_state tell what can be used.
 * When the same state is passed in with another file of the block, the new-style reader fills only
 * the gaps. block_crc joins the slice CRCs of a finished block into one.
 */
#include "combine/block_reading.h"

#include "arith/crc.h"
#include "format/part_reader.h"

namespace qx {
namespace {

// A part that cannot be read is not known to be bad: it is listed for
// fetching again, and stays.
block_io unreadable(examined_part& c, block_state& state) {
  // Both the file and its block are marked, yet the result is done: only a failed write is
  // reported to the caller as an outcome of its own.
  state.read_failed = c.data_unreadable = true;
  return block_io::done;
}

}  // namespace

block_io read_new_block(examined_part& c, std::int64_t data_offset, int block,
                        const block_layout& layout,
                        std::span<const std::uint32_t> table,
                        const block_target& target, page_buffer& buffer,
                        block_state& state, progress_line& progress) {
  input_stream in(*c.handle, buffer);
  if (!in.seek(data_offset)) return unreadable(c, state);
  const std::int64_t size = layout.length(block);
  std::vector<std::uint32_t> acc(layout.slice_count, 0xFFFFFFFFu);
  bool read_whole = true;  // every slice folded, none passed over
  std::int64_t at = 0;
  while (at < size) {
    std::span<const std::uint8_t> chunk =
        in.next_block(static_cast<std::size_t>(
            std::min<std::int64_t>(size - at, stream_buffer_size)));
    if (chunk.empty()) break;
    progress.advance(static_cast<std::int64_t>(chunk.size()));
    // The slices not yet sound go into place, each run of them in one
    // write.
    const std::uint8_t* run = nullptr;
    std::int64_t run_at = 0;
    auto write_run = [&](const std::uint8_t* end) {
      const bool ok = run == nullptr || target.out == nullptr ||
                      target.out->write_at(target.place + run_at, run,
                                           static_cast<std::size_t>(end - run));
      run = nullptr;
      return ok;
    };
    while (!chunk.empty()) {
      const std::uint32_t s = layout.slice_of(at);
      // The last slice may be short: with slices of 100 bytes and a block of 250, slice 2 would
      // end at 300 and is held to 250.
      const std::int64_t slice_end =
          std::min(layout.slice_begin(s) + layout.slice_size, size);
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
          slice_end - at, static_cast<std::int64_t>(chunk.size())));
      // A sound slice is never written over. If slice 1 of four is sound and one buffer holds them
      // all, slice 0 is written when slice 1 is met, and slices 2 and 3 go out together after the
      // loop.
      if (state.slice_intact[s]) {
        read_whole = false;
        if (!write_run(chunk.data())) return block_io::write_failed;
      } else {
        acc[s] = crc32_fold(acc[s], chunk.data(), n);
        if (run == nullptr) {
          run = chunk.data();
          run_at = at;
        }
      }
      at += static_cast<std::int64_t>(n);
      chunk = chunk.subspan(n);
    }
    // chunk is empty here, but its data() is the end of the bytes just read, which closes the last
    // run.
    if (!write_run(chunk.data())) return block_io::write_failed;
  }
  if (in.failed()) return unreadable(c, state);
  state.length = std::max(state.length, at);

  std::vector<std::uint32_t> crc(layout.slice_count);
  for (std::uint32_t s = 0; s < layout.slice_count; ++s) crc[s] = ~acc[s];
  bool own_crc_holds = false;
  std::uint32_t data_crc = 0;
  if (at == size && read_whole) {
    for (std::uint32_t s = 0; s < layout.slice_count; ++s)
      data_crc = crc32_combine(
          data_crc, crc[s],
          static_cast<std::uint64_t>(layout.slice_length(block, s)));
    std::uint32_t line_acc = 0xFFFFFFFFu;
    const part_trailer trailer = read_part_trailer(in, line_acc);
    if (in.failed()) return unreadable(c, state);
    // The part CRC runs over the data and then nine bytes more, whose CRC is in line_acc; joining
    // the two spares a second pass over the data.
    own_crc_holds = crc32_combine(data_crc, ~line_acc, 9) == trailer.part_crc;
    if (own_crc_holds) {
      state.whole_intact = true;
      state.new_style = true;
      state.running_crc = trailer.whole_file_crc;
    }
  }
  c.data_read = c.data_read || read_whole;
  // A file with slices passed over leaves earlier findings on c alone. One that ended early with
  // none passed over still comes in here, and counts as damaged.
  if (read_whole) {
    c.own_crc_held = own_crc_holds;
    c.damaged = !own_crc_holds;
    c.data_crc = data_crc;
  }
  if (!own_crc_holds && read_whole) state.damaged = true;

  for (std::uint32_t s = 0; s < layout.slice_count; ++s) {
    if (state.slice_intact[s]) continue;
    // A slice past the end of a short last block holds nothing: the CRC
    // of no bytes, which it always has.
    const std::int64_t end =
        layout.slice_begin(s) + layout.slice_length(block, s);
    // With a table each slice stands by itself, so a damaged part can still give some; without one
    // it is all or none. A slice that the file ended inside is refused whatever its CRC.
    const bool sound =
        table.empty() ? own_crc_holds
                      : (at >= end || layout.slice_length(block, s) == 0) &&
                            crc[s] == table[s];
    if (!sound) continue;
    state.slice_intact[s] = true;
    state.slice_crc[s] = crc[s];
  }
  return block_io::done;
}

block_io read_old_block(examined_part& c, std::int64_t data_offset,
                        const block_target& target, page_buffer& buffer,
                        block_state& state, progress_line& progress) {
  input_stream in(*c.handle, buffer);
  if (!in.seek(data_offset)) return unreadable(c, state);
  std::uint16_t crc16 = 0;
  // The CRC-16 decides whether the part is sound; the CRC-32 is folded beside it because block_crc
  // works in CRC-32.
  std::uint32_t acc = 0xFFFFFFFFu;
  std::int64_t at = 0;
  for (;;) {
    std::span<const std::uint8_t> chunk = in.next_block(stream_buffer_size);
    if (chunk.empty()) break;
    progress.advance(static_cast<std::int64_t>(chunk.size()));
    crc16 = crc16_fold(crc16, chunk.data(), chunk.size());
    acc = crc32_fold(acc, chunk.data(), chunk.size());
    if (target.out != nullptr &&
        !target.out->write_at(target.place + at, chunk.data(), chunk.size()))
      return block_io::write_failed;
    at += static_cast<std::int64_t>(chunk.size());
  }
  if (in.failed()) return unreadable(c, state);
  state.old_time = read_old_part_time(in);
  if (in.failed()) return unreadable(c, state);
  state.length = at;
  c.data_read = true;
  c.own_crc_held = crc16 == c.old.data_crc;
  c.damaged = !c.own_crc_held;
  c.data_crc = ~acc;
  // The bytes are already in the target, but no slice is marked sound for them.
  if (c.damaged) {
    state.damaged = true;
    return block_io::done;
  }
  state.whole_intact = true;
  state.new_style = false;
  state.slice_intact.assign(1, true);
  state.slice_crc.assign(1, ~acc);
  return block_io::done;
}

std::uint32_t block_crc(const block_state& state, const block_layout& layout,
                        int block) {
  if (!state.new_style) return state.slice_crc[0];
  // Zero is the CRC-32 of no bytes, so the first join yields the first slice's own CRC. The slices
  // must be joined in order.
  std::uint32_t crc = 0;
  for (std::uint32_t s = 0; s < layout.slice_count; ++s)
    crc = crc32_combine(
        crc, state.slice_crc[s],
        static_cast<std::uint64_t>(layout.slice_length(block, s)));
  return crc;
}

}  // namespace qx
