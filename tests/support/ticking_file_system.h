#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "support/forwarding_file_system.h"

namespace qx::testing {

/// A slow disk on a clock the test keeps: every read and write of a file
/// it hands out moves the clock (milliseconds) on by step, as if it had
/// taken that long, so that a small run lasts long enough to show its
/// progress line. Threads may use it at once.
class ticking_file_system final : public wrapping_file_system {
 public:
  ticking_file_system(file_system& inner, std::atomic<std::int64_t>& clock,
                      std::int64_t step)
      : wrapping_file_system(inner, [&clock, step](std::unique_ptr<file> f) {
          return std::make_unique<ticking_file>(std::move(f), clock, step);
        }) {}

 private:
  class ticking_file final : public forwarding_file {
   public:
    ticking_file(std::unique_ptr<file> inner, std::atomic<std::int64_t>& clock,
                 std::int64_t step)
        : forwarding_file(std::move(inner)), clock_(clock), step_(step) {}
    std::int64_t read_at(std::int64_t offset, void* data,
                         std::size_t n) override {
      clock_.fetch_add(step_);
      return forwarding_file::read_at(offset, data, n);
    }
    bool write(const void* data, std::size_t n) override {
      clock_.fetch_add(step_);
      return forwarding_file::write(data, n);
    }
    bool write_at(std::int64_t offset, const void* data,
                  std::size_t n) override {
      clock_.fetch_add(step_);
      return forwarding_file::write_at(offset, data, n);
    }

   private:
    std::atomic<std::int64_t>& clock_;
    std::int64_t step_;
  };
};

}  // namespace qx::testing
