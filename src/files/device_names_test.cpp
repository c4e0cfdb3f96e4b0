/*
 * Runs tables of names through both functions: which names count as devices, and what the renaming
 * makes of them. The second test feeds its results back into names_a_device, tying the two
 * together.
 */
#include "files/device_names.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// The refused names sit close to the accepted ones: a leading space or dot changes the stem,
// "com10" has a digit too many, and "com\xC2" ends in the middle of a character.
TEST(DeviceNames, TheStemDecidesInAnyCase) {
  struct {
    const char* name;
    bool device;
  } cases[] = {
      {"con", true},
      {"CON", true},
      {"Prn", true},
      {"aux.c", true},
      {"AUX.B01", true},
      {"nul.dat", true},
      {"con.tar.gz", true},
      {"com1.log", true},
      {"COM9", true},
      {"lpt1", true},
      {"Lpt9.txt", true},
      {"com0", true},
      {"lpt0.x", true},
      {"conin$", true},
      {"CONOUT$.txt", true},
      {"nul .dat", true},
      {"aux  ", true},
      {"prn.", true},
      {"aux..c", true},
      {"com\xC2\xB9", true},
      {"lpt\xC2\xB3.b01", true},
      {"com\xC2\xB2.", true},
      // Anything more or less is an ordinary name.
      {"", false},
      {".aux", false},
      {"_aux.c", false},
      {"auxi.c", false},
      {"au.x", false},
      {"a ux", false},
      {" aux", false},
      {"com", false},
      {"com10", false},
      {"comx.c", false},
      {"lpt\xC2\xB4", false},
      {"com\xC2", false},
      {"conin", false},
      {"aux_.c", false},
      {"nul-1.dat", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.device, names_a_device(c.name)) << '"' << c.name << '"';
}

// Ordinary names, the empty one and "_aux.c" included, must come back unchanged, so a second pass
// adds no further underscore.
TEST(DeviceNames, AnUnderscoreInFrontMakesTheNameOneToHold) {
  struct {
    const char* name;
    const char* held;
  } cases[] = {
      {"aux.c", "_aux.c"},
      {"CON.TXT", "_CON.TXT"},
      {"com1", "_com1"},
      {"nul .dat", "_nul .dat"},
      {"_aux.c", "_aux.c"},
      {"bild.jpg", "bild.jpg"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.held, outside_device_names(c.name)) << c.name;
    // Holds for every row, whether or not the name was changed.
    EXPECT_FALSE(names_a_device(outside_device_names(c.name))) << c.name;
  }
}

}  // namespace
}  // namespace qx
