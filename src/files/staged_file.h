#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/file_system.h"
#include "files/streams.h"
#include "files/temporary_file.h"

namespace qx {

/// How many bytes a staged file gathers before it starts writing them back.
inline constexpr std::int64_t write_back_step = std::int64_t{8} << 20;

/// How far a staged file's commit makes it last.
enum class durability {
  none,           // renamed into place; the system writes it back in time
  data_and_name,  // data and time on the disk before the rename, the new
                  // name after it
};

enum class commit_result {
  done,
  name_not_durable,  // in place, but its directory could not be synced
  write_failed,      // a flush, sync or close failed; the temporary is gone
  rename_failed,     // the temporary file is gone
};

/// An output file written as a temporary file beside its final name and
/// moved into place only when complete, so that a failing run never leaves
/// a half-written file under the final name nor destroys the file that name
/// held before. The temporary file is one the run creates where nothing
/// was (create_temporary): where the file system can, it has no name until
/// the commit gives it one, so that a run killed before leaves nothing;
/// elsewhere it is claimed, for a later run to remove. Only it is ever
/// removed.
class staged_file {
 public:
  /// Creates the temporary file, meant for preferred when that is given
  /// and free, written through buffer; false when it cannot be created, and
  /// temp_name() then names the last name tried.
  bool create(file_system& files, const std::string& final_name,
              page_buffer& buffer, const std::string& preferred = "");

  output_stream& out() { return *stream_; }
  bool is_open() const { return stream_ != nullptr; }
  /// The temporary file's name: the name it has, or the one it is to get;
  /// after a failed create or commit, the name last tried.
  const std::string& temp_name() const { return temp_.name; }
  /// The open file, for what the stream does not do (its time, its
  /// identity).
  file& handle() { return *temp_.handle; }

  /// Hands everything written to the file; false once any write failed.
  bool flush() { return stream_->flush(); }

  /// Starts writing back to the disk what the file was handed since the
  /// last call, once that is write_back_step bytes or more, so that the
  /// sync of a durable commit has little left to wait for. Only a head
  /// start: a refusal is left for that sync to find.
  void start_write_back();

  /// Flushes the file, makes it as durable as asked, closes it and moves it
  /// to its final name: a file that has no name yet takes the final name
  /// at once where nothing has it, else first a temporary name, which is
  /// renamed over the final one. On write_failed and rename_failed the
  /// temporary file is removed (but for one whose claim could not be
  /// removed: it stays, claimed, for a later run).
  commit_result commit(durability d);

  /// Removes the temporary file of a file not committed.
  void discard();
  ~staged_file() { discard(); }

 private:
  file_system* files_ = nullptr;
  std::string final_name_;
  std::string preferred_;
  temporary_file temp_;
  bool owned_ = false;             // the temporary file is there and this run's
  std::int64_t written_back_ = 0;  // bytes from the start already sent
  std::unique_ptr<output_stream> stream_;
};

}  // namespace qx
