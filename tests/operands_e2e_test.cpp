// What all three binaries do with files named on the command line: where
// each input's answers go, the standard streams, several inputs in one run
// (one failing among them), outputs refused before anything is written,
// messages that name each file as the user reaches it, the new warnings,
// and --strict. Each call runs in a scratch folder whose every file is
// compared afterwards.
#include <string>

#include "calls.h"

namespace {

TEST(Operands, EachInputIsAnsweredBesideIt) {
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}, {"a/b/07.in", p.sample}, {"noext", p.sample}, {"x.in.txt", p.sample}};
    Call got = call(p, given, "$P 01.in a/b/07.in noext x.in.txt");
    EXPECT_EQ(got.status, 0) << p.name;
    EXPECT_EQ(got.errors, "") << p.name;
    EXPECT_EQ(
        got.files,
        with(given,
             {{"01.out", p.answer}, {"a/b/07.out", p.answer}, {"noext.out", p.answer}, {"x.in.txt.out", p.answer}}))
        << p.name;
    // -o names the output of the one input; - is standard output.
    got = call(p, given, "$P -o answer.txt 01.in");
    EXPECT_EQ(got.files, with(given, {{"answer.txt", p.answer}})) << p.name;
    got = call(p, given, "$P --output=- a/b/07.in");
    EXPECT_EQ(got.printed, p.answer) << p.name;
    EXPECT_EQ(got.files, given) << p.name;
    // Without operands, -o names the task output file's stand-in.
    got = call(p, {{p.name + ".in", p.sample}}, "$P -o -");
    EXPECT_EQ(got.printed, p.answer) << p.name;
    EXPECT_EQ(got.files.size(), 1u) << p.name;
  }
}

TEST(Operands, StandardInputAndOutput) {
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}};
    // A file, a pipe, and a pipe into -o.
    for (const std::string command : {"$P - <01.in", "cat 01.in | $P -", "cat 01.in | $P -o - -"}) {
      const Call got = call(p, given, command);
      EXPECT_EQ(got.status, 0) << p.name << ": " << command;
      EXPECT_EQ(got.printed, p.answer) << p.name << ": " << command;
      EXPECT_EQ(got.errors, "") << p.name << ": " << command;
      EXPECT_EQ(got.files, given) << p.name << ": " << command;
    }
    Call got = call(p, given, "cat 01.in | $P -o out.txt -");
    EXPECT_EQ(got.files, with(given, {{"out.txt", p.answer}})) << p.name;
    // Standard input is named so in messages; an empty pipe reads as the
    // empty input it is.
    got = call(p, {}, "printf -- '" + p.bad + "' | $P -");
    EXPECT_EQ(got.status, 1) << p.name;
    EXPECT_EQ(got.errors, p.name + ": (standard input):" + p.badError + "\n");
    got = call(p, {}, "true | $P -");
    const std::string empty[] = {
        "queries: (standard input): warning: the input holds no test case (it is empty)\n",
        "korvane: (standard input):1: warning: the input ends before the row length; every field reads as empty\n",
        "umbrix: (standard input):1: the first value is missing\n"};
    EXPECT_EQ(got.errors, empty[&p - programs]) << p.name;
    EXPECT_EQ(got.status, p.name == "umbrix" ? 1 : 0) << p.name;
  }
}

TEST(Operands, SeveralInputsOneFailingAmongThem) {
  // Each is answered in turn; the one outside the format and the missing one
  // each get their message, naming them, and the run goes on. The status is
  // the highest of the inputs'.
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}, {"02.in", p.bad}, {"04.in", p.sample}};
    Call got = call(p, given, "$P 01.in 02.in 03.in 04.in");
    EXPECT_EQ(got.status, 2) << p.name;
    EXPECT_EQ(got.errors, p.name + ": 02.in:" + p.badError + "\n" + p.name + ": 03.in: No such file or directory\n");
    // No output for the input that could not be read.
    EXPECT_EQ(got.files, with(given, {{"01.out", p.answer}, {"02.out", p.badOutput}, {"04.out", p.answer}})) << p.name;
    got = call(p, given, "$P 01.in 02.in 04.in");
    EXPECT_EQ(got.status, 1) << p.name;
    // A folder named as an input cannot be read: no output for it either.
    got = call(p, given, "mkdir dir.in && $P dir.in 01.in");
    EXPECT_EQ(got.status, 2) << p.name;
    EXPECT_EQ(got.errors, p.name + ": dir.in: Is a directory\n");
    EXPECT_EQ(got.files, with(given, {{"01.out", p.answer}})) << p.name;
  }
}

TEST(Operands, OutputsThatWouldLoseDataAreRefusedBeforeAnyIsWritten) {
  for (const Program& p : programs) {
    const std::string earlier = "an earlier answer\n";
    const Files given = {{"01.in", p.sample}, {"01", p.sample}, {"02.in", p.sample}, {"02.out", earlier}};
    const std::string n = p.name + ": ";
    const struct {
      std::string command, errors;
    } refused[] = {
        // An output named for two inputs.
        {"$P 02.in 01.in 01.in", n + "01.out: is named the output of both '01.in' and '01.in'; nothing is written\n"},
        {"$P 02.in 01 01.in", n + "01.out: is named the output of both '01' and '01.in'; nothing is written\n"},
        {"$P 02.in - - <01.in",
         n + "(standard output): is named the output of both '(standard input)' and '(standard input)'; nothing is "
             "written\n"},
        {"$P 01.in - >01.out <02.in",
         n + "(standard output): is named the output of both '01.in' and '(standard input)'; nothing is written\n"},
        // An output that is an input: its own, or another's; by a link.
        {"$P -o 01.in 01.in", n + "01.in: is the input file 01.in; both are left untouched\n"},
        {"$P 02.in 02.out", n + "02.out: is the input file 02.out; both are left untouched\n"},
        {"ln -s 01.in 01.out && $P 02.in 01.in",
         n + "01.out: is the input file 01.in; both are left untouched ('01.out' is a link to '01.in')\n"},
        {"ln 01.in 01.out && $P 02.in 01.in", n + "01.out: is the input file 01.in; both are left untouched\n"},
        {"$P - -o - <01.in >>01.in",
         n + "(standard output): is the input file (standard input); both are left untouched\n"},
    };
    for (const auto& r : refused) {
      const Call got = call(p, given, r.command);
      EXPECT_EQ(got.status, 2) << p.name << ": " << r.command;
      EXPECT_EQ(got.errors, r.errors) << p.name << ": " << r.command;
      EXPECT_EQ(got.printed, "") << p.name << ": " << r.command;
      // 02.in comes first and is fine: its output is as it was too.
      for (const auto& [path, bytes] : given) EXPECT_EQ(got.files.at(path), bytes) << p.name << ": " << r.command;
    }
    // A terminal or /dev/null as both is no file written over.
    const Call got = call(p, given, "$P - -o /dev/null <01.in");
    EXPECT_EQ(got.status, 0) << p.name;
  }
}

TEST(Operands, MessagesNameTheFileAsTheUserReachesIt) {
  for (const Program& p : programs) {
    const Files given = {{"tasks/t5/" + p.name + ".in", p.bad}, {"tasks/t5/07.in", p.bad}};
    for (const std::string to : {"-C tasks/t5", "-C tasks -C t5", "--directory=tasks/t5/", "-C . -C tasks/t5"}) {
      const Call got = call(p, given, joined({"$P ", to, "; $P ", to, " 07.in"}));
      EXPECT_EQ(got.errors, joined({p.name, ": tasks/t5/", p.name, ".in:", p.badError, "\n", p.name,
                                    ": tasks/t5/07.in:", p.badError, "\n"}))
          << to;
    }
    // A folder given whole is named whole, and so is a file given whole.
    const Call got =
        call(p, given,
             "$P -C tasks -C \"$PWD/tasks\" t5/07.in 2>&1 | sed \"s|$PWD|HERE|\"; $P -C tasks \"$PWD/x.in\" 2>&1 | "
             "sed \"s|$PWD|HERE|\"");
    EXPECT_EQ(got.printed, p.name + ": HERE/tasks/t5/07.in:" + p.badError + "\n" + p.name +
                               ": HERE/x.in: No such file or directory\n");
  }
}

TEST(Operands, AMissingTaskFileHintsAtStandardInput) {
  // Data waiting on a pipe, and no task input file: surely meant as input.
  const std::string hint[] = {
      "queries: queries.in: No such file or directory (read as empty; to read standard "
      "input, run 'queries -')\n",
      "korvane: korvane.in: No such file or directory (read as empty; to read standard "
      "input, run 'korvane -')\n",
      "umbrix: umbrix.in: No such file or directory (to read standard input, run 'umbrix -')\n"};
  for (const Program& p : programs) {
    Call got = call(p, {{"01.in", p.sample}}, "$P <01.in");
    EXPECT_EQ(got.errors, hint[&p - programs]) << p.name;
    EXPECT_EQ(got.status, p.name == "umbrix" ? 2 : 0) << p.name;
    // Not from /dev/null, nor for a named file.
    got = call(p, {}, "$P");
    EXPECT_EQ(got.errors.find("standard input"), std::string::npos) << p.name;
    got = call(p, {{"01.in", p.sample}}, "$P 02.in <01.in");
    EXPECT_EQ(got.errors, p.name + ": 02.in: No such file or directory\n");
  }
}

TEST(Operands, StrictMakesEachWarningAnError) {
  // The same message without "warning:", at the same place; the answers
  // before it kept; status 1, or 2 for an input that is missing or cannot
  // be read.
  const struct {
    std::string program, input, output, message, strictOutput;
  } cases[] = {
      {"queries", "2 2\n5 12\n1? ?\nx", "3\n16\n",
       "01.in:4: warning: test case 2: the number count 'x' is not a number; the reading stops there", "3\n16\n"},
      {"queries", "1 1\n5 ?\n2 3\n5 12\n1? ", "6\n3\n2\n2\n",
       "01.in:5: warning: test case 2: the input ends after 1 of its 3 patterns; the 2 missing read as 000000000",
       "6\n"},
      {"queries", "1 1\n5 ?\n2 2\n5", "6\n2\n2\n",
       "01.in:4: warning: test case 2: the input ends after 1 of its 2 numbers; the 1 missing read as 0, and its 2 "
       "patterns as 000000000",
       "6\n"},
      {"queries", "1 1\n5 ?\n7", "6\n",
       "01.in:3: warning: test case 2: the input ends after the number count '7'; it is not read as a test case",
       "6\n"},
      {"queries", "\n\n", "", "01.in: warning: the input holds no test case (only whitespace)", ""},
      {"queries",
       "\xff\xfe"
       "1 1 5 ?",
       "",
       "01.in:1: warning: test case 1: the number count '\\xff\\xfe1' is not a number (it starts with a UTF-16 "
       "byte-order mark); the reading stops there",
       ""},
      {"korvane", "10 5\n.D..#.D\nRRL\n", "1\n7\n",
       "01.in:2: warning: the row is 7 cells long, not 10; read with 3 empty cells after it", ""},
      {"korvane", "3 2 .D.\n", "0\n", "01.in:1: warning: the input ends before the command string; it reads as empty",
       ""},
      {"korvane", "3 x", "0\n",
       "01.in:1: warning: the command count 'x' is not a number; it and every field after it read as empty", ""},
  };
  for (const auto& c : cases) {
    const Program& p =
        *std::find_if(std::begin(programs), std::end(programs), [&](const Program& q) { return q.name == c.program; });
    Call got = call(p, {{"01.in", c.input}}, "$P 01.in");
    EXPECT_EQ(got.status, 0) << c.input;
    EXPECT_EQ(got.errors, c.program + ": " + c.message + "\n") << c.input;
    EXPECT_EQ(got.files["01.out"], c.output) << c.input;
    got = call(p, {{"01.in", c.input}}, "$P --strict 01.in");
    std::string message = c.message;
    message.erase(message.find("warning: "), 9);
    EXPECT_EQ(got.status, 1) << c.input;
    EXPECT_EQ(got.errors, c.program + ": " + message + "\n") << c.input;
    EXPECT_EQ(got.files["01.out"], c.strictOutput) << c.input;
  }
  for (const Program& p : programs) {
    // A clean input is as without --strict.
    Call got = call(p, {{"01.in", p.sample}}, "$P --strict 01.in");
    EXPECT_EQ(got.status, 0) << p.name;
    EXPECT_EQ(got.files["01.out"], p.answer) << p.name;
    // A missing task input file, or one that cannot be read, fails.
    got = call(p, {}, "$P --strict");
    EXPECT_EQ(got.status, 2) << p.name;
    EXPECT_EQ(got.errors, p.name + ": " + p.name + ".in: No such file or directory\n");
    got = call(p, {}, "mkdir " + p.name + ".in && $P --strict");
    EXPECT_EQ(got.status, 2) << p.name;
    EXPECT_EQ(got.errors,
              p.name + ": " + p.name + ".in: " + (p.name == "umbrix" ? "read error: " : "") + "Is a directory\n");
  }
}

}  // namespace
