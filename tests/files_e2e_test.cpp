// What all three binaries do alike with their task files: an input that
// never ends, a complete input followed by a long hole of NUL bytes, and an
// output file that is the input file.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e.h"

namespace {

struct Program {
  std::string binary, inName, outName;
  std::string sample, answer;          // a complete input and its output
  std::optional<std::string> endless;  // the output on an endless input of NUL bytes
  std::string endlessErrors;
};

const Program programs[] = {
    {QUERIES_BIN, "queries.in", "queries.out", "2 2\n5 12\n1? ?\n", "3\n16\n", "", ""},
    {KORVANE_BIN, "korvane.in", "korvane.out", "10 5\n.D..#.D...\nRRLLL", "2\n2 7\n", "0\n", ""},
    {UMBRIX_BIN, "umbrix.in", "umbrix.out", "3 4 100 100", "825\n", "",
     "umbrix: umbrix.in:1: the first value "
     "'\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
     "\\x00\\x00...' is not an integer\n"},
};

TEST(AllBinaries, AnEndlessInputEndsWhereTheReadingFails) {
  // NUL is no whitespace: the first reading fails at the first byte.
  for (const Program& p : programs) {
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, [&](const std::filesystem::path& dir) {
      std::filesystem::create_symlink("/dev/zero", dir / p.inName);
    });
    EXPECT_EQ(run.output, p.endless) << p.binary;
    EXPECT_EQ(run.errors, p.endlessErrors) << p.binary;
    EXPECT_EQ(run.status, p.endlessErrors.empty() ? 0 : 1) << p.binary;
  }
}

TEST(AllBinaries, NothingAfterTheReadingIsRead) {
  // A 64 GiB hole after the complete input: a program that read it, or held
  // it, would run out of time or of its address space.
  for (const Program& p : programs) {
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, p.sample, [&](const std::filesystem::path& dir) {
      std::filesystem::resize_file(dir / p.inName, p.sample.size() + (std::uintmax_t{64} << 30));
    });
    expectClean(run, p.answer);
  }
}

TEST(AllBinaries, AnOutputThatIsTheInputIsNeverWritten) {
  using Link = void (*)(const std::filesystem::path&, const std::filesystem::path&);
  const Link links[] = {
      [](const auto& target, const auto& link) { std::filesystem::create_symlink(target.filename(), link); },
      [](const auto& target, const auto& link) { std::filesystem::create_hard_link(target, link); },
  };
  for (const Program& p : programs) {
    for (const Link link : links) {
      // The output names the input...
      ProgramRun run = runIn(p.binary, p.inName, p.outName, p.sample,
                             [&](const std::filesystem::path& dir) { link(dir / p.inName, dir / p.outName); });
      EXPECT_EQ(run.status, 2) << p.binary;
      EXPECT_EQ(run.output, p.sample) << p.binary;  // the input, untouched
      EXPECT_EQ(run.errors, p.binary.substr(p.binary.rfind('/') + 1) + ": " + p.outName + ": is the input file " +
                                p.inName + "; both are left untouched\n");
      // ...or the input names the output.
      run = runIn(p.binary, p.inName, p.outName, std::nullopt, [&](const std::filesystem::path& dir) {
        writeFile(dir / p.outName, p.sample);
        link(dir / p.outName, dir / p.inName);
      });
      EXPECT_EQ(run.status, 2) << p.binary;
      EXPECT_EQ(run.output, p.sample) << p.binary;
    }
  }
}

TEST(AllBinaries, AnOutputBesideTheInputIsWrittenAsUsual) {
  // The input a link to another file, the output an existing longer file.
  for (const Program& p : programs) {
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, [&](const std::filesystem::path& dir) {
      writeFile(dir / "data", p.sample);
      std::filesystem::create_symlink("data", dir / p.inName);
      writeFile(dir / p.outName, std::string(100000, 'x'));
    });
    expectClean(run, p.answer);
  }
}

}  // namespace
