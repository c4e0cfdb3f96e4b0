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
};

INSTANTIATE_TEST_SUITE_P(Styles, SplitFaultSweep, ::testing::ValuesIn(cases),
                         case_name);

}  // namespace
}  // namespace qx::testing
