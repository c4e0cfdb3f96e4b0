#pragma once

#include <memory>
#include <string>

#include "files/file_system.h"
#include "files/streams.h"

namespace qx {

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
  bool owned_ = false;  // the temporary file is there and this run's
  std::unique_ptr<file> file_;
  std::unique_ptr<output_stream> stream_;
};

}  // namespace qx
