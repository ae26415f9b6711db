// What all three binaries do to the files around a test set: an existing
// output is never overwritten without -f, and with it replaced only where
// it would change; an output that is any input of the run, or one file
// named as two outputs, is refused before anything is written, links
// followed; an output that could not be finished is removed; -S and
// --output-dir place the outputs; --check compares with the expected
// answers and --test only reads; compressed inputs and odd file names are
// named plainly. Each call runs in a scratch folder whose every file is
// compared afterwards.
#include <algorithm>
#include <string>

#include "calls.h"

namespace {

TEST(Outputs, AnExistingOutputIsOverwrittenOnlyWithForce) {
  for (const Program& p : programs) {
    const std::string expected = "the expected answers\n";
    const Files given = {{"01.in", p.sample}, {"02.in", p.sample}, {"01.out", expected}};
    const std::string refused = p.name + ": 01.out: already exists; not overwritten (-f overwrites)\n";
    const struct {
      std::string command;
      int status;
      std::string errors;
      Files made;
    } calls[] = {
        // Refused, and the run goes on with the next input.
        {"$P 01.in 02.in", 2, refused, {{"02.out", p.answer}}},
        {"$P -o 01.out 02.in", 2, refused, {}},
        {"ln -s 01.out link.out && $P -o link.out 02.in",
         2,
         p.name + ": link.out: already exists; not overwritten (-f overwrites)\n",
         {}},
        // Replaced with -f, through a link too.
        {"$P -f 01.in 02.in", 0, "", {{"01.out", p.answer}, {"02.out", p.answer}}},
        {"$P --force -o 01.out 02.in", 0, "", {{"01.out", p.answer}}},
        {"ln -s 01.out link.out && $P -f -o link.out 02.in", 0, "", {{"01.out", p.answer}}},
        // A device and standard output are written as ever.
        {"$P -o /dev/null 01.in", 0, "", {}},
        {"$P - <01.in >01.out", 0, "", {{"01.out", p.answer}}},
        // The task output file of fixed name is truncated, as always.
        {"cp 01.in " + p.name + ".in && $P", 0, "", {{p.name + ".in", p.sample}, {p.name + ".out", p.answer}}},
        {"cp 01.in " + p.name + ".in && echo old >" + p.name + ".out && $P",
         0,
         "",
         {{p.name + ".in", p.sample}, {p.name + ".out", p.answer}}},
    };
    for (const auto& c : calls) {
      const Call got = call(p, given, c.command);
      EXPECT_EQ(got.status, c.status) << p.name << ": " << c.command;
      EXPECT_EQ(got.errors, c.errors) << p.name << ": " << c.command;
      Files files = with(c.made, given);
      EXPECT_EQ(got.files, files) << p.name << ": " << c.command;
    }
    // With -f, an output that would not change is left as it is: the same
    // file, its time kept; one that would is replaced whole, its mode kept.
    const Call got =
        call(p, {{"01.in", p.sample}, {"01.out", p.answer}, {"02.in", p.sample}, {"02.out", p.answer + "x"}},
             "chmod 640 02.out && touch -d 2001-01-01 01.out 02.out && ls -i 01.out >before && "
             "$P -f 01.in 02.in && ls -i 01.out >after && cmp -s before after && stat -c '%y %a' 01.out "
             "02.out | cut -c1-4,36-");
    EXPECT_EQ(got.status, 0) << p.name << ": " << got.errors;
    EXPECT_EQ(got.files.at("02.out"), p.answer) << p.name;
    EXPECT_EQ(got.printed.substr(0, 9), "2001 644\n") << p.name;
    EXPECT_EQ(got.printed.substr(got.printed.size() - 4), "640\n") << p.name;
  }
}

TEST(Outputs, AnOutputThatIsAnyInputOfTheRunIsRefusedWhateverExists) {
  for (const Program& p : programs) {
    const std::string n = p.name + ": ";
    const Files given = {
        {"x.in", p.sample}, {"01", p.sample}, {"01.in", p.sample}, {"t/02.in", p.sample}, {"t/03.in", p.sample}};
    const struct {
      std::string command, errors;
    } refused[] = {
        // An output not there yet that another operand names as an input.
        {"$P x.in x.out", n + "x.out: is the input file x.out; both are left untouched\n"},
        {"$P x.out x.in", n + "x.out: is the input file x.out; both are left untouched\n"},
        // One output by two paths as written.
        {"$P 01 ./01.in", n + "./01.out: is named the output of both '01' and './01.in'; nothing is written\n"},
        // A dangling link as an output, followed to the file it would make.
        {"ln -s 02.out t/03.out && $P t/02.in t/03.in",
         n + "t/03.out: is named the output of both 't/02.in' and 't/03.in'; nothing is written ('t/03.out' is a "
             "link to '02.out')\n"},
        {"ln -s ../x.in t/03.out && $P t/03.in x.in",
         n + "t/03.out: is the input file x.in; both are left untouched ('t/03.out' is a link to '../x.in')\n"},
    };
    for (const auto& r : refused) {
      const Call got = call(p, given, r.command);
      EXPECT_EQ(got.status, 2) << p.name << ": " << r.command;
      EXPECT_EQ(got.errors, r.errors) << p.name << ": " << r.command;
      for (const auto& [path, bytes] : given) EXPECT_EQ(got.files.at(path), bytes) << p.name << ": " << r.command;
      EXPECT_EQ(got.files.size(), given.size()) << p.name << ": " << r.command;
    }
    // A test set kept safe as a folder of links to its inputs: the answers
    // go beside the links.
    const Call got = call(p, given, "mkdir safe && ln -s ../t/02.in safe/02.in && $P safe/02.in");
    EXPECT_EQ(got.status, 0) << p.name;
    EXPECT_EQ(got.files, with(given, {{"safe/02.out", p.answer}})) << p.name;
  }
}

TEST(Outputs, DevicesAndTheStandardStreamsAreWrittenAsEver) {
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}};
    // /dev/null read and written is no output written over an input.
    for (const std::string command : {"$P - -o /dev/null </dev/null", "$P -o /dev/null /dev/null"}) {
      const Call got = call(p, given, command);
      EXPECT_EQ(got.status, p.name == "umbrix" ? 1 : 0) << p.name << ": " << command;
      EXPECT_EQ(got.errors.find("is the input file"), std::string::npos) << got.errors;
      EXPECT_EQ(got.files, given) << p.name << ": " << command;
    }
    // With several inputs, a closed standard output is the write error of
    // the input written there, and the others are answered.
    Call got =
        call(p, given, "cp 01.in 02.in && { sleep 0.3; cat 01.in; } | { $P 01.in - 02.in; echo $? >status; } | true");
    EXPECT_EQ(got.errors, p.name + ": (standard output): Broken pipe\n") << p.name;
    EXPECT_EQ(got.files,
              with(given, {{"01.out", p.answer}, {"02.in", p.sample}, {"02.out", p.answer}, {"status", "2\n"}}))
        << p.name;
    // Standard output appended to a file is not truncated.
    got = call(p, given, "echo header >all.out && $P - <01.in >>all.out");
    EXPECT_EQ(got.files, with(given, {{"all.out", "header\n" + p.answer}})) << p.name;
    // The hint at standard input is for a missing task input file alone.
    got = call(p, given, joined({"ln -s ", p.name, ".in ", p.name, ".in && $P <01.in; rm ", p.name, ".in"}));
    EXPECT_EQ(got.errors.find("standard input"), std::string::npos) << got.errors;
    EXPECT_NE(got.errors.find("Too many levels of symbolic links"), std::string::npos) << got.errors;
  }
}

TEST(Outputs, SuffixAndFolderPlaceTheOutputs) {
  for (const Program& p : programs) {
    const Files given = {{"a/01.in", p.sample}, {"b/01.in", p.sample}, {"02", p.sample}, {"got/keep", "x"}};
    Call got = call(p, given, "$P -S .got a/01.in 02 && $P --suffix=.ans b/01.in");
    EXPECT_EQ(got.status, 0) << p.name;
    EXPECT_EQ(got.files, with(given, {{"a/01.got", p.answer}, {"02.got", p.answer}, {"b/01.ans", p.answer}}));
    got = call(p, given, "$P --output-dir=got a/01.in 02 && $P --output-dir got/ -S .ans b/01.in");
    EXPECT_EQ(got.status, 0) << p.name << got.errors;
    EXPECT_EQ(got.files, with(given, {{"got/01.out", p.answer}, {"got/02.out", p.answer}, {"got/01.ans", p.answer}}));
    // Two inputs of one name in one folder, and arguments that make no sense.
    const struct {
      std::string command, errors;
    } refused[] = {
        {"$P --output-dir=got a/01.in b/01.in",
         p.name + ": got/01.out: is named the output of both 'a/01.in' and 'b/01.in'; nothing is written\n"},
        {"$P -S '' 02", p.name + ": invalid suffix '': not empty, and with no '/'\nTry '" + p.name +
                            " --help' for more information.\n"},
        {"$P -o x --output-dir=got 02", p.name + ": options '-o' and '--output-dir' name the output twice\nTry '" +
                                            p.name + " --help' for more information.\n"},
        {"$P -o x a/01.in b/01.in", p.name + ": option '-o' names the output of one FILE, not of 2\nTry '" + p.name +
                                        " --help' for more information.\n"},
    };
    for (const auto& r : refused) {
      got = call(p, given, r.command);
      EXPECT_EQ(got.status, 2) << r.command;
      EXPECT_EQ(got.errors, r.errors) << r.command;
      EXPECT_EQ(got.files, given) << r.command;
    }
  }
}

TEST(Outputs, CheckComparesWithTheExpectedAnswersAndWritesNothing) {
  const Program& queries = programs[0];
  const std::string in = "2 3\n5 12\n1? ? 7\n";  // answers 3, 16, 1
  const struct {
    std::string expected;  // 01.out; "dir": a folder
    int status;
    std::string printed, errors;
  } cases[] = {
      {"3\n16\n1\n", 0, "01.in: OK\n", ""},
      {"3\n17\n1\n", 1, "01.in:2: answer '16', expected '17'\n", ""},
      {"3\n16\n", 1, "01.in:3: answer '1', expected no more\n", ""},
      {"3\n16\n1\n9\n", 1, "01.in:4: no answer, expected '9'\n", ""},
      {"3\n16\n1", 1, "01.in:3: answer '1\\x0a', expected '1'\n", ""},
      {"", 1, "01.in:1: answer '3', expected no more\n", ""},
      {"missing", 2, "", "queries: 01.out: No such file or directory\n"},
      {"dir", 2, "", "queries: 01.out: read error: Is a directory\n"},
  };
  for (const auto& c : cases) {
    Files given = {{"01.in", in}};
    if (c.expected != "missing" && c.expected != "dir") given["01.out"] = c.expected;
    const Call got =
        call(queries, given, (c.expected == "dir" ? "mkdir 01.out && " : "") + std::string("$P --check 01.in"));
    EXPECT_EQ(got.status, c.status) << c.expected;
    const char* tail = c.status == 2   ? "0 of 1 inputs differ from their expected answers; 1 could not be checked\n"
                       : c.status == 1 ? "1 of 1 inputs differ from their expected answers\n"
                                       : "0 of 1 inputs differ from their expected answers\n";
    EXPECT_EQ(got.printed, c.printed + tail) << c.expected;
    EXPECT_EQ(got.errors, c.errors) << c.expected;
    EXPECT_EQ(got.files, given) << c.expected;
  }
  // Each program, several inputs, the expected answers named by -S; the
  // messages of an input outside the format as ever.
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}, {"01.ans", p.answer}, {"02.in", p.sample},
                         {"02.ans", "0\n"},   {"03.in", p.bad},     {"03.ans", ""}};
    const Call got = call(p, given, "$P --check -S .ans 01.in 02.in 03.in");
    EXPECT_EQ(got.status, 1) << p.name;
    EXPECT_EQ(got.printed.substr(0, 11), "01.in: OK\n0") << p.name << ": " << got.printed;
    EXPECT_NE(got.printed.find("\n1 of 3 inputs differ from their expected answers\n"), std::string::npos)
        << got.printed;
    EXPECT_EQ(got.errors, p.name + ": 03.in:" + p.badError + "\n") << p.name;
    EXPECT_EQ(got.files, given) << p.name;
  }
}

TEST(Outputs, TestOnlyReadsEachInput) {
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}, {"02.in", p.bad}};
    Call got = call(p, given, "$P -t 01.in && $P --test 01.in 02.in");
    EXPECT_EQ(got.status, 1) << p.name;
    EXPECT_EQ(got.printed, "") << p.name;
    EXPECT_EQ(got.errors, p.name + ": 02.in:" + p.badError + "\n") << p.name;
    EXPECT_EQ(got.files, given) << p.name;
  }
  // A warning passes, and fails with --strict.
  const Files given = {{"01.in", "1 1\n5 ?\n7"}};
  Call got = call(programs[0], given, "$P -t 01.in");
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.errors.find("warning:"), std::string::npos);
  got = call(programs[0], given, "$P -t --strict 01.in");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.files, given);
}

TEST(Outputs, AnOutputCutShortBySignalIsRemoved) {
  // Each program waits for more of its input on a pipe, its output made
  // (queries' holding a first block of answers, or with -f the new file
  // beside the old one); a signal ends it. The output is gone, or with -f
  // the old one is whole; the status is the signal's, and no temporary file
  // is left.
  std::string first = "1 40000\n5\n";
  for (int i = 0; i < 40000; ++i) first += "?\n";
  const std::string starts[] = {first + "1 1\n", "10 5\n", "3 4"};
  for (const Program& p : programs) {
    const std::string& start = starts[&p - programs];
    const bool queries = p.name == "queries";
    for (const std::string signal : {"TERM", "HUP", "INT"}) {
      for (const bool force : {false, true}) {
        // Until the file written (with -f the new one) holds what it should.
        const char* const watched = force ? ".out.*" : "out";
        const std::string wait = force && !queries
                                     ? "sleep 0.5"
                                     : joined({"i=0; while [ $((i+=1)) -lt 200 ] && ! [ \"$(cat ", watched,
                                               " 2>/dev/null | wc -c)\" -ge ", queries ? "65516" : "0",
                                               " -a -e \"$(ls ", watched, " 2>/dev/null)\" ]; do sleep 0.05; done"});
        const Files given = force ? Files{{"start", start}, {"out", "old\n"}} : Files{{"start", start}};
        // A program started in the background takes SIGINT only where it is
        // not ignored, as a shell without job control leaves it.
        const std::string command =
            joined({"mkfifo pipe || exit; { cat start; sleep 10; } >pipe & writer=$!; env --default-signal=INT $P ",
                    queries ? "--threads=1 " : "", force ? "-f " : "", "- -o out <pipe & program=$!; ", wait,
                    "; kill -", signal, " $program; wait $program; echo $?; kill $writer; rm pipe"});
        const Call got = call(p, given, command);
        const int number = signal == "TERM" ? 15 : signal == "HUP" ? 1 : 2;
        EXPECT_EQ(got.printed, std::to_string(128 + number) + "\n") << p.name << " " << signal << " " << force;
        EXPECT_EQ(got.files, given) << p.name << " " << signal << " " << force;
      }
    }
  }
}

TEST(Outputs, VerboseLinesAndAProgressLineOnATerminalAlone) {
  for (const Program& p : programs) {
    const Files given = {{"01.in", p.sample}, {"02.in", p.bad}};
    const Call got = call(p, given, "$P -v 01.in 02.in");
    const std::string first = p.name + ": 01.in: 1 test case, ";
    EXPECT_EQ(got.errors.substr(0, first.size()), first) << got.errors;
    EXPECT_NE(got.errors.find("\n" + p.name + ": 02.in:" + p.badError + "\n" + p.name + ": 02.in: 0 test cases, "),
              std::string::npos)
        << got.errors;
    EXPECT_EQ(std::count(got.errors.begin(), got.errors.end(), '\n'), 3) << got.errors;
  }
  // A run of more than a second on a terminal (script(1) gives it one) shows
  // how far it is, and clears the line at its end; -q keeps it quiet, and
  // every other test, whose standard error is a file, sees none of it.
  std::string list = "200000 1\n";
  for (int i = 0; i < 200000; ++i) list += std::to_string(i * 7919 % 1000000000) + "\n";
  list += "1?\n";
  const std::string run = "{ head -c 100000 long.in; sleep 1.2; tail -c +100001 long.in; } | $P --threads=1 ";
  for (const std::string quiet : {"", "-q "}) {
    const Call got =
        call(programs[0], {{"long.in", list}}, joined({"script -qec \"sh -c '", run, quiet, "- -o out'\" /dev/null"}));
    if (quiet.empty()) {
      EXPECT_TRUE(got.printed.starts_with("\rqueries: (standard input) ")) << got.printed;
      EXPECT_NE(got.printed.find(" MiB read (0 of 1 inputs done)\033[K"), std::string::npos) << got.printed;
      EXPECT_TRUE(got.printed.ends_with("\r\033[K")) << got.printed;
    } else {
      EXPECT_EQ(got.printed, "");
    }
    EXPECT_EQ(got.files.count("out"), 1u);
  }
}

TEST(Outputs, CompressedInputsAndOddNamesAreNamedPlainly) {
  const struct {
    std::string magic, note;
  } formats[] = {
      {"\\037\\213\\010\\000", "gzip-compressed: zcat 01.in"},
      {"BZh91AY&SY", "bzip2-compressed: bzcat 01.in"},
      {"\\3757zXZ\\000\\000", "xz-compressed: xzcat 01.in"},
      {"\\050\\265\\057\\375", "zstd-compressed: zstdcat 01.in"},
  };
  for (const Program& p : programs) {
    for (const auto& f : formats) {
      const Call got = call(p, {}, "printf '" + f.magic + "junk' >01.in && $P 01.in");
      const std::string note = " (it is " + f.note + " | " + p.name + " - reads it)\n";
      EXPECT_TRUE(got.errors.ends_with(note)) << got.errors;
      EXPECT_EQ(got.status, p.name == "umbrix" ? 1 : 0) << got.errors;
      EXPECT_EQ(call(p, {}, "printf '" + f.magic + "' >01.in && $P --strict 01.in").status, 1) << p.name;
    }
    // A name that holds a line end or an escape sequence stays on one line,
    // quoted as the shell would take it.
    const Call got = call(p, {}, "$P \"$(printf 'bad\\nname.in')\" \"$(printf '\\033[31mred.in')\" 'it'\\''s.in'");
    EXPECT_EQ(got.errors, p.name + ": 'bad'$'\\n''name.in': No such file or directory\n" + p.name +
                              ": $'\\033''[31mred.in': No such file or directory\n" + p.name +
                              ": it's.in: No such file or directory\n");
  }
}

}  // namespace
