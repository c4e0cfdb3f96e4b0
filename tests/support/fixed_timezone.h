#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace qx::testing {

/// Sets TZ for the life of the object, so that local times are fixed.
class fixed_timezone {
 public:
  explicit fixed_timezone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~fixed_timezone() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  fixed_timezone(const fixed_timezone&) = delete;
  fixed_timezone& operator=(const fixed_timezone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace qx::testing
