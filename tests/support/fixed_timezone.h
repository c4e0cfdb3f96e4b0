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
    set(zone);
  }
  ~fixed_timezone() { set(previous_ ? previous_->c_str() : nullptr); }
  fixed_timezone(const fixed_timezone&) = delete;
  fixed_timezone& operator=(const fixed_timezone&) = delete;

 private:
  // Windows' C library reads TZ in the same form ("UTC0", "CET-1CEST") and
  // takes an empty value for none.
  static void set(const char* zone) {
#if defined(_WIN32)
    ::_putenv_s("TZ", zone ? zone : "");
    ::_tzset();
#else
    if (zone)
      ::setenv("TZ", zone, 1);
    else
      ::unsetenv("TZ");
    ::tzset();
#endif
  }

  std::optional<std::string> previous_;
};

}  // namespace qx::testing
