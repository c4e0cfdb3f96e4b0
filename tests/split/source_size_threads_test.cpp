// A source that is not as large as its size said, split by several threads
// (source_size_cases.h): the parts finished in number order before the end
// shows go as well.
#include "split/source_size_cases.h"

namespace qx::testing {
namespace {

TEST(SourceSizeThreads, NothingWrittenStays) {
  const source_size_case cases[] = {
      {"parts cut short", 25000, 30000, {"-3"}, three_parts},
      {"parts and grew", 30001, 30000, {"-3"}, three_parts},
      {"upload file grew", 31000, 30000, {"-3", "-u"}, three_parts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_nothing_left(c, 3);
  }
}

}  // namespace
}  // namespace qx::testing
