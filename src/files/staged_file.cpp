#include "files/staged_file.h"

namespace qx {

bool staged_file::create(file_system& files, const std::string& final_name,
                         page_buffer& buffer) {
  discard();
  files_ = &files;
  final_name_ = final_name;
  // A stale temporary file of a killed run is never reused: the next free
  // name is taken.
  for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
    temp_name_ = final_name + ".qx~" + std::to_string(attempt);
    file_ = files.create_new(temp_name_);
    if (!file_ && files.kind(temp_name_) == std::nullopt) break;
  }
  if (!file_) return false;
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
