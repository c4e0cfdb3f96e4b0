// The split fault sweep (split_fault_sweep.h) over splits written by one
// thread.
#include "robust/split_fault_sweep.h"

namespace qx::testing {
namespace {

const split_case cases[] = {
    {"new style", {}, false, false, false},
    {"old style", {"-o"}, true, false, false},
    {"AUTOBIN", {"-b"}, false, true, false},
    {"upload file", {"-u", "-o"}, true, true, true},
    // Parts larger than the buffers: reads and writes fall mid-part.
    {"large", {}, false, false, false, 3000000},
    // Recovery parts behind the parts: plain, wrapped, in the upload file.
    {"recovery parts", {"-p", "2"}, false, false, false, 30000, 1, 2},
    {"wrapped recovery parts",
     {"-b", "-p", "2"},
     false,
     true,
     false,
     30000,
     1,
     2},
    {"recovery in upload file",
     {"-u", "-p", "1"},
     false,
     true,
     true,
     30000,
     1,
     1},
    // On a file system without unnamed files: named and claimed temporary
    // files.
    {"named temporaries", {"-p", "1"}, false, false, false, 30000, 1, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Styles, SplitFaultSweep, ::testing::ValuesIn(cases),
                         case_name);

}  // namespace
}  // namespace qx::testing
