#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <streambuf>

#include "control/run.h"
#include "files/native_file_system.h"

namespace qx {
namespace {

// A console that runs out of memory on the first character it is given.
class exhausted_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { throw std::bad_alloc(); }
  std::streamsize xsputn(const char*, std::streamsize) override {
    throw std::bad_alloc();
  }
};

TEST(UnexpectedEnd, ExceptionEndsTheRunWithCodeFour) {
  exhausted_buffer buffer;
  std::ostream console(&buffer);
  console.exceptions(std::ios::badbit);
  native_file_system files;
  int code = run_qx({"qx"}, false, files, console, [] { return 0; });
  EXPECT_EQ(4, code);
}

}  // namespace
}  // namespace qx
