// The split fault sweep (split_fault_sweep.h) over splits written by
// several threads; and a source that shrinks while it is read ends the run
// the same way, with one thread or several.
#include "robust/split_fault_sweep.h"
#include "support/forwarding_file_system.h"

namespace qx::testing {
namespace {

const split_case cases[] = {
    // Parts written at once; they still end in number order.
    {"new style threads", {}, false, false, false, 30000, 3},
    {"AUTOBIN threads", {"-b"}, false, true, false, 30000, 3},
    {"large threads", {"-o"}, true, false, false, 3000000, 3},
    // Two stripes of recovery data, made by two threads.
    {"recovery threads", {"-p", "2"}, false, false, false, 1100000, 3, 2},
    {"recovery upload threads",
     {"-u", "-p", "2"},
     false,
     true,
     true,
     30000,
     3,
     2},
};

INSTANTIATE_TEST_SUITE_P(Styles, SplitFaultSweep, ::testing::ValuesIn(cases),
                         case_name);

// A source that loses its tail between being measured and being read: it
// reports more bytes than it holds.
class shrinking_source final : public forwarding_file_system {
 public:
  shrinking_source() : forwarding_file_system(real_) {}
  std::unique_ptr<file> open_read(const std::string& path) override {
    std::unique_ptr<file> f = forwarding_file_system::open_read(path);
    if (!f || path != "data.bin") return f;
    return std::make_unique<longer>(std::move(f));
  }

 private:
  struct longer final : forwarding_file {
    using forwarding_file::forwarding_file;
    std::int64_t size() override { return forwarding_file::size() + 6000; }
  };
  native_file_system real_;
};

TEST(SplitShrinkingSource, EndsWithMessage5AndNoPartOfTheMissingTail) {
  fixed_timezone tz{"UTC0"};
  const std::vector<std::string> option_sets[] = {
      {}, {"-o"}, {"-o", "-r", "3"}, {"-u"}, {"-b", "-r", "2-"}};
  for (const auto& options : option_sets)
    for (unsigned threads : {1u, 3u}) {
      scratch_dir dir;
      const std::string source = patterned(30000, 99);
      write_file("data.bin", source);
      std::vector<std::string> args{"data.bin", "-3", "-sh"};
      args.insert(args.end(), options.begin(), options.end());
      SCOPED_TRACE(threads);
      shrinking_source files;
      run_result r = run_in_process(args, false, march_2000, &files, threads);
      EXPECT_EQ(1, r.exit_code) << r.output;
      EXPECT_NE(std::string::npos,
                r.output.find("[QX]:5 \"data.bin\"\n[QX]:0 1"))
          << r.output;
      EXPECT_EQ(source, read_file("data.bin"));
      // The parts of 12000 bytes that could be read in full stay; nothing of
      // the third, nothing temporary, no upload file.
      for (const auto& [name, bytes] : snapshot()) {
        EXPECT_TRUE(name == "data.bin" || name == "data.b01" ||
                    name == "data.b02" || name == "data.u02")
            << name;
      }
    }
}

}  // namespace
}  // namespace qx::testing
