// What all three binaries do alike: their arguments, an input that never
// ends, a complete input followed by a long hole of NUL bytes, an output
// file that is the input file, and a file-size limit.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "e2e.h"

namespace {

struct Program {
  std::string name, binary, inName, outName;
  std::string sample, answer;          // a complete input and its output
  std::optional<std::string> endless;  // the output on an endless input of NUL bytes
  std::string endlessErrors;
  std::string holeErrors;  // after the sample followed by NUL bytes
};

// A word of NUL bytes, as messages show it: cut after 24.
const std::string nulWord =
    "'\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
    "\\x00\\x00...'";

const Program programs[] = {
    {"queries", QUERIES_BIN, "queries.in", "queries.out", "2 2\n5 12\n1? ?\n", "3\n16\n", "",
     "queries: queries.in:1: warning: test case 1: the number count " + nulWord +
         " is not a number; the reading stops there\n",
     "queries: queries.in:4: warning: test case 2: the number count " + nulWord +
         " is not a number; the reading stops there\n"},
    {"korvane", KORVANE_BIN, "korvane.in", "korvane.out", "10 5\n.D..#.D...\nRRLLL", "2\n2 7\n", "0\n",
     "korvane: korvane.in:1: warning: the row length " + nulWord +
         " is not a number; it and every field after it read as empty\n",
     "korvane: korvane.in:3: warning: the command string is longer than 5 commands; read without the rest\n"},
    {"umbrix", UMBRIX_BIN, "umbrix.in", "umbrix.out", "3 4 100 100", "825\n", "",
     "umbrix: umbrix.in:1: the first value " + nulWord + " is not an integer\n", ""},
};

TEST(AllBinaries, AnEndlessInputEndsWhereTheReadingFails) {
  // NUL is no whitespace: the first reading fails at the first byte.
  for (const Program& p : programs) {
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, [&](const std::filesystem::path& dir) {
      std::filesystem::create_symlink("/dev/zero", dir / p.inName);
    });
    EXPECT_EQ(run.output, p.endless) << p.binary;
    EXPECT_EQ(run.errors, p.endlessErrors) << p.binary;
    const bool warned = p.endlessErrors.find(": warning: ") != std::string::npos;
    EXPECT_EQ(run.status, p.endlessErrors.empty() || warned ? 0 : 1) << p.binary;
  }
}

TEST(AllBinaries, NothingAfterTheReadingIsRead) {
  // A 64 GiB hole after the complete input: a program that read it, or held
  // it, would run out of time or of its address space.
  for (const Program& p : programs) {
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, p.sample, [&](const std::filesystem::path& dir) {
      std::filesystem::resize_file(dir / p.inName, p.sample.size() + (std::uintmax_t{64} << 30));
    });
    expectDone(run, p.answer, p.holeErrors);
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
      // The output names the input; the message names a symbolic link.
      ProgramRun run = runIn(p.binary, p.inName, p.outName, p.sample,
                             [&](const std::filesystem::path& dir) { link(dir / p.inName, dir / p.outName); });
      EXPECT_EQ(run.status, 2) << p.binary;
      EXPECT_EQ(run.output, p.sample) << p.binary;  // the input, untouched
      const std::string note = link == links[0] ? " ('" + p.outName + "' is a link to '" + p.inName + "')" : "";
      EXPECT_EQ(run.errors, p.name + ": " + p.outName + ": is the input file " + p.inName +
                                "; both are left untouched" + note + "\n");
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

TEST(AllBinaries, ArgumentsAreAnsweredAndNoFileIsTouched) {
  const std::string earlier = "an earlier answer\n";
  for (const Program& p : programs) {
    const auto keep = [&](const std::filesystem::path& dir) { writeFile(dir / p.outName, earlier); };
    const std::string usage = "Usage: " + p.name + " [OPTION]... [FILE]...\n";
    const std::string version = p.name + " (taskprograms) " TASKS_VERSION "\n";
    const std::string tryHelp = "Try '" + p.name + " --help' for more information.\n";
    // With an earlier output and no input, or with neither: the folder stays as it was.
    for (const bool hadOutput : {true, false}) {
      const Prepare prepare = hadOutput ? Prepare(keep) : Prepare();
      const std::optional<std::string> kept = hadOutput ? std::optional(earlier) : std::nullopt;
      // Options anywhere, long ones cut short while unambiguous; the first
      // of --help and --version wins.
      const struct {
        std::string arguments, printed;
      } answered[] = {
          {"--help", usage},           {"--he", usage},     {"x --help", usage},          {"--help x", usage},
          {"--version", version},      {"--vers", version}, {"extra --version", version}, {"--version --help", version},
          {"--help --version", usage},
      };
      for (const auto& a : answered) {
        const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, prepare, {a.arguments});
        EXPECT_EQ(run.status, 0) << p.name << " " << a.arguments;
        EXPECT_EQ(run.printed.substr(0, a.printed.size()), a.printed) << p.name << " " << a.arguments;
        EXPECT_EQ(run.errors, "") << p.name << " " << a.arguments;
        EXPECT_EQ(run.output, kept) << p.name << " " << a.arguments;
      }
      // getopt's own message, or one for -o given several inputs, then
      // where to look: before any file is opened.
      const struct {
        std::string arguments, message;
      } refused[] = {
          {"-o out a.in b.in", "option '-o' names the output of one FILE, not of 2"},
          {"a b c --output=-", "option '--output' names the output of one FILE, not of 3"},
          {"--helpme", "unrecognized option '--helpme'"},
          {"--version=1", "option '--version' doesn't allow an argument"},
          {"-h", "invalid option -- 'h'"},
      };
      for (const auto& r : refused) {
        const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, prepare, {r.arguments});
        EXPECT_EQ(run.status, 2) << p.name << " " << r.arguments;
        EXPECT_EQ(run.errors, p.name + ": " + r.message + "\n" + tryHelp);
        EXPECT_EQ(run.printed, "");
        EXPECT_EQ(run.output, kept) << p.name << " " << r.arguments;
      }
    }
    ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, {}, {"--help"});
    EXPECT_NE(run.printed.find("man " + p.name), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("or a wrong option"), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("its output then holds"), std::string::npos) << run.printed;
    // `--` ends the options, and the run goes on as without it.
    run = runIn(p.binary, p.inName, p.outName, p.sample, {}, {"--"});
    expectClean(run, p.answer);
    // A usage that cannot be written is a write error like any other.
    run = runIn(p.binary, p.inName, p.outName, std::nullopt, {}, {"--help >/dev/full"});
    EXPECT_EQ(run.status, 2) << p.name;
    EXPECT_EQ(run.errors, p.name + ": standard output: No space left on device\n");
  }
}

TEST(AllBinaries, DashCWorksInThatFolder) {
  for (const Program& p : programs) {
    // The task files in sub/, and in sub/deeper/; none beside.
    const auto folders = [&](const std::filesystem::path& dir) {
      std::filesystem::create_directories(dir / "sub" / "deeper");
      writeFile(dir / "sub" / p.inName, p.sample);
      writeFile(dir / "sub" / "deeper" / p.inName, p.sample);
      writeFile(dir / "file", "");
    };
    // Each run's output is moved beside, where the test reads it.
    for (const std::string to :
         {"-C sub", "--directory=sub", "--dir sub", "-Csub", "-C sub -C deeper", "-C . --directory sub/deeper"}) {
      const std::string where = to.find("deeper") != std::string::npos ? "sub/deeper/" : "sub/";
      std::string then = to + " && mv ";
      then.append(where).append(p.outName).append(" .");
      const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, folders, {then});
      expectClean(run, p.answer);
    }
    // The first -C that fails stops the run before any file is touched;
    // a wrong option is said first. The status and the folders are listed
    // after the run, beside its messages.
    const std::string tryHelp = "Try '" + p.name + " --help' for more information.\n";
    const std::string untouched =
        ".:\nfile\nsub\n\n./sub:\ndeeper\n" + p.inName + "\n\n./sub/deeper:\n" + p.inName + "\n";
    const struct {
      std::string arguments, errors;
    } refused[] = {
        {"-C nowhere", p.name + ": cannot change to 'nowhere': No such file or directory\n"},
        {"-C file", p.name + ": cannot change to 'file': Not a directory\n"},
        {"-C sub -C nowhere -C deeper", p.name + ": cannot change to 'nowhere': No such file or directory\n"},
        {"-C", p.name + ": option requires an argument -- 'C'\n" + tryHelp},
        {"-C nowhere --bogus", p.name + ": unrecognized option '--bogus'\n" + tryHelp},
        {"-C nowhere -C nothere", p.name + ": cannot change to 'nowhere': No such file or directory\n"},
        {"-C nowhere extra.in", p.name + ": cannot change to 'nowhere': No such file or directory\n"},
        {"-C nowhere -o x a.in b.in", p.name + ": option '-o' names the output of one FILE, not of 2\n" + tryHelp},
    };
    for (const auto& r : refused) {
      const ProgramRun run = runIn(p.binary, p.inName, p.outName, std::nullopt, folders,
                                   {r.arguments + "; echo $? >>../stderr.txt; ls -R >>../stderr.txt"});
      EXPECT_EQ(run.errors, r.errors + "2\n" + untouched) << p.name << " " << r.arguments;
    }
  }
}

// A stand-in for ssh that runs the remote command on this machine, in the
// home of the "server" it names ($HOMES/server), as ssh would run it there:
// ssh's options and the host skipped, the rest one command line for a shell.
// sshd sets SHELL to the login shell; GNU parallel's remote side runs the
// command with it, and nothing runs where it is unset (as it may be in CI).
const std::string standInSsh = R"(#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in
    -l | -p | -o | -i | -S | -F) shift 2 ;;
    -*) shift ;;
    *) host=$1; shift; break ;;
  esac
done
[ "${1-}" = -- ] && shift
mkdir -p "$HOMES/$host" && cd "$HOMES/$host" || exit 255
SHELL=/bin/sh exec bash -c "$*"
)";

TEST(AllBinaries, TheManualPagesExamples) {
  // As the EXAMPLES of each manual page run them: folders by xargs -P;
  // files by xargs, by parallel -X, and spread over several machines by
  // parallel with a stand-in ssh, whose "servers" must hold nothing
  // afterwards; and a pipe.
  const bool haveParallel = std::system("command -v parallel >/dev/null 2>&1 && command -v rsync >/dev/null 2>&1") == 0;
  const char* names[] = {"plain", "with space", "it's \"quoted\""};
  for (const Program& p : programs) {
    const auto tasks = [&](const std::filesystem::path& dir) {
      for (const char* name : names) {
        std::filesystem::create_directories(dir / "tasks" / name);
        writeFile(dir / "tasks" / name / p.inName, p.sample);
        std::filesystem::create_directories(dir / "tests");
        writeFile(dir / "tests" / (std::string(name) + ".in"), p.sample);
      }
      writeFile(dir / "ssh", standInSsh);
      std::filesystem::permissions(dir / "ssh", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    };
    const std::string all = p.answer + p.answer + p.answer;
    const std::string bin = "'" + p.binary + "'" + (p.name == "queries" ? " --threads=1" : "");
    // The outputs gathered beside, in the order of the names; then what is
    // left of the tests folder but its inputs and outputs, and of the
    // servers' homes.
    const std::string folders = "; for d in tasks/*; do cat \"$d/" + p.outName + "\"; done >" + p.outName;
    const std::string files = joined({"; for f in tests/*.in; do cat \"${f%.in}.got\" && rm \"${f%.in}.got\"; done >",
                                      p.outName, "; ls tests | grep -v '[.]in$'; find homes -type f"});
    const std::string got = bin + " -S .got";  // the expected answers, .out, kept safe
    const std::string quiet = " 2>>../stderr.txt";
    // parallel keeps its state in ~/.parallel: here, not in the user's home.
    const std::string parallel = "HOME=$PWD/.home parallel --will-cite ";
    expectClean(runIn("/bin/true", p.inName, p.outName, std::nullopt, tasks,
                      {joined({"&& find tasks -mindepth 1 -maxdepth 1 -type d -print0 | xargs -0 -n 1 -P 2 ", bin,
                               " -C", quiet, folders})}),
                all);
    ProgramRun run =
        runIn("/bin/true", p.inName, p.outName, std::nullopt, tasks,
              {joined({"&& mkdir homes && find tests -name '*.in' -print0 | xargs -0 ", got, quiet, files})});
    expectClean(run, all);
    EXPECT_EQ(run.printed, "") << p.name;
    run = runIn("/bin/true", p.inName, p.outName, std::nullopt, tasks,
                {joined({"&& cat tests/plain.in | ", bin, " - >", p.outName})});
    expectClean(run, p.answer);
    if (!haveParallel) continue;
    run = runIn("/bin/true", p.inName, p.outName, std::nullopt, tasks,
                {joined({"&& mkdir homes && ", parallel, "-X ", got, " ::: tests/*.in", quiet, files})});
    expectClean(run, all);
    EXPECT_EQ(run.printed, "") << p.name;
    run = runIn("/bin/true", p.inName, p.outName, std::nullopt, tasks,
                // rsync 3.5 and parallel 20221122 disagree on quoting names with
                // spaces when files are returned, unless rsync takes them as of old.
                {joined({"&& mkdir homes && HOMES=$PWD/homes PARALLEL_RSYNC_OPTS='-rlDzR --old-args' ", parallel,
                         "--ssh $PWD/ssh -S server1,server2 --transferfile {} --return {.}.got --cleanup ", got,
                         " {} ::: tests/*.in", quiet, files})});
    expectClean(run, all);
    EXPECT_EQ(run.printed, "") << p.name;  // nothing left behind, here or on the servers
  }
  if (!haveParallel)
    GTEST_SKIP() << "GNU parallel or rsync is not installed (Debian: parallel, rsync): its examples are not run";
}

TEST(AllBinaries, AWriteBeyondTheFileSizeLimitIsAWriteError) {
  // The limit (1 KiB; standard error is under it too) cuts the first write
  // short: its rest, written again, fails, and the run says so. Never a kill
  // by the signal, and never a status 0 with the output cut short: the
  // output it could not finish is removed.
  std::string manyAnswers = "1 1000 5";
  for (int i = 0; i < 1000; ++i) manyAnswers += " ?";
  const struct {
    std::string program, input;
  } cases[] = {
      {"queries", manyAnswers},
      {"korvane", "2000 0 " + std::string(2000, 'D')},
  };
  for (const auto& c : cases) {
    const Program& p =
        *std::find_if(std::begin(programs), std::end(programs), [&](const Program& q) { return q.name == c.program; });
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, c.input, {}, {"", "ulimit -f 2; "});
    EXPECT_EQ(run.status, 2) << c.program;
    EXPECT_EQ(run.errors, c.program + ": " + p.outName + ": File too large\n");
    EXPECT_FALSE(run.output.has_value()) << c.program;
  }
  // No byte may be written at all: every program ignores the signal, and
  // the status says the write failed (the message cannot be written either).
  for (const Program& p : programs) {
    const ProgramRun run = runIn(p.binary, p.inName, p.outName, p.sample, {}, {"", "ulimit -f 0; "});
    EXPECT_EQ(run.status, 2) << p.name;
    EXPECT_FALSE(run.output.has_value()) << p.name;
  }
}

}  // namespace
