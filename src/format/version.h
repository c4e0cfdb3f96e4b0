#pragma once

namespace qx {

// The version stamp that every new-style part header and every upload file
// carries: the program's version and the date it bears.

/// "2.00g".
inline constexpr char qx_version[] = "2.00g";

/// "20000310", YYYYMMDD.
inline constexpr char qx_version_date[] = "20000310";

}  // namespace qx
