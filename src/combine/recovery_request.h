#pragma once

#include <string>
#include <vector>

#include "combine/set_agreement.h"

namespace qx {

/// What a receiver short of blocks asks the sender for: recovery parts it
/// does not hold yet. Recovery part j is the same whatever the count a
/// split was asked for, so any of them serves, and a later split with
/// -p and -pr makes just those.
struct recovery_request {
  std::vector<unsigned> numbers;  // ascending
  std::string range;              // as -pr takes them, in hex: "4-6", "3,5-7"
  std::string command;            // the sender's command line
};

/// The `needed` lowest recovery part numbers, of those a split of the set
/// can make (1 to 64, and no more than its parts), that are not in held;
/// fewer when not so many are left, none when none is.
recovery_request request_for(const set_key& set, unsigned needed,
                             const std::vector<unsigned>& held);

/// The split parameter that cuts the set's file again into the same parts:
/// its part size where that gives them, else its part count.
std::string split_parameter_for(const set_key& set);

}  // namespace qx
