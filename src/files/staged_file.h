#pragma once

#include <memory>
#include <string>

#include "files/file_system.h"
#include "files/streams.h"

namespace qx {

/// An output file written under a temporary name beside its final one and
/// moved into place only when complete, so that a failing run never leaves
/// a half-written file under the final name nor destroys the file that name
/// held before.
class staged_file {
 public:
  /// Creates the temporary file, written through buffer; false when it
  /// cannot be created.
  bool create(file_system& files, const std::string& final_name,
              page_buffer& buffer);

  output_stream& out() { return *stream_; }
  bool is_open() const { return stream_ != nullptr; }

  /// Flushes and closes the file and renames it to its final name; false
  /// (and the temporary file removed) when any write, the close or the
  /// rename failed.
  bool commit();

  /// Removes the temporary file of a file not committed.
  ~staged_file();

 private:
  void discard();

  file_system* files_ = nullptr;
  std::string final_name_;
  std::string temp_name_;
  std::unique_ptr<file> file_;
  std::unique_ptr<output_stream> stream_;
};

}  // namespace qx
