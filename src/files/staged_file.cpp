#include "files/staged_file.h"

#include "files/temporary_file.h"

namespace qx {

bool staged_file::create(file_system& files, const std::string& final_name,
                         page_buffer& buffer) {
  discard();
  files_ = &files;
  final_name_ = final_name;
  std::optional<temporary_file> made =
      create_temporary(files, final_name, "", temp_name_);
  if (!made) {
    temp_name_.clear();  // nothing of ours to remove
    return false;
  }
  file_ = std::move(made->handle);
  stream_ = std::make_unique<output_stream>(*file_, buffer);
  return true;
}

bool staged_file::commit() {
  bool ok = stream_->flush();
  stream_.reset();
  ok = file_->close() && ok;
  file_.reset();
  if (ok) ok = files_->rename(temp_name_, final_name_);
  if (!ok) files_->remove(temp_name_);
  temp_name_.clear();
  return ok;
}

void staged_file::discard() {
  stream_.reset();
  file_.reset();
  if (files_ != nullptr && !temp_name_.empty()) files_->remove(temp_name_);
  temp_name_.clear();
}

staged_file::~staged_file() {
  discard();
}

}  // namespace qx
