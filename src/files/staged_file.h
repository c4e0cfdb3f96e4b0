#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/file_system.h"
#include "files/streams.h"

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

/// An output file written under a temporary name beside its final one and
/// moved into place only when complete, so that a failing run never leaves
/// a half-written file under the final name nor destroys the file that name
/// held before. The temporary file is one the run creates where nothing
/// was (create_temporary); only it is ever removed.
class staged_file {
 public:
  /// Creates the temporary file, under preferred when that is given and
  /// free, written through buffer; false when it cannot be created, and
  /// temp_name() then names the last name tried.
  bool create(file_system& files, const std::string& final_name,
              page_buffer& buffer, const std::string& preferred = "");

  output_stream& out() { return *stream_; }
  bool is_open() const { return stream_ != nullptr; }
  /// The temporary file's name; after a failed create, the name last tried.
  const std::string& temp_name() const { return temp_name_; }
  /// The open file, for what the stream does not do (its time, its
  /// identity).
  file& handle() { return *file_; }

  /// Hands everything written to the file; false once any write failed.
  bool flush() { return stream_->flush(); }

  /// Starts writing back to the disk what the file was handed since the
  /// last call, once that is write_back_step bytes or more, so that the
  /// sync of a durable commit has little left to wait for. Only a head
  /// start: a refusal is left for that sync to find.
  void start_write_back();

  /// Flushes the file, makes it as durable as asked, closes it and renames
  /// it to its final name. On write_failed and rename_failed the temporary
  /// file is removed.
  commit_result commit(durability d);

  /// Removes the temporary file of a file not committed.
  void discard();
  ~staged_file() { discard(); }

 private:
  file_system* files_ = nullptr;
  std::string final_name_;
  std::string temp_name_;
  bool owned_ = false;             // the temporary file is there and this run's
  std::int64_t written_back_ = 0;  // bytes from the start already sent
  std::unique_ptr<file> file_;
  std::unique_ptr<output_stream> stream_;
};

}  // namespace qx
