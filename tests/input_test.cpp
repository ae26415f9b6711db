// The block reader against the standard library's own formatted reading:
// integers and words, read in turn from seeded random byte strings handed
// out in pieces of every size, must come out as std::istringstream gives
// them. The three programs' copies of the reader and writer must stay the
// same file, and their main.cpp the same but for each program's own texts.
#include "../queries/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_text.h"

namespace {

TEST(Input, ReadsAsFormattedStreamReading) {
  std::mt19937 rng(20261212);
  const std::string alphabet = "  \t\n\v\f\r++--0123456789999x?#:/";
  for (int round = 0; round < 20000; ++round) {
    // Short texts handed out a few bytes at a time, and longer ones in whole
    // blocks, where words are found many bytes at a time.
    const bool whole = round % 2 == 0;
    std::string text;
    for (std::size_t i = rng() % (whole ? 200 : 30); i > 0; --i) text += alphabet[rng() % alphabet.size()];
    const std::size_t piece = whole ? wholeBlocks : 1 + rng() % 5;
    queries::Input in(textSource(text, piece));
    std::istringstream want(text);
    for (int reading = 0;; ++reading) {
      if (rng() % 3 != 0) {
        std::int32_t value = 0;
        const bool read = static_cast<bool>(want >> value);
        const queries::Integer got = in.readInt();
        ASSERT_EQ(got.result == queries::Integer::read, read) << "'" << text << "' reading " << reading;
        if (!read) break;
        ASSERT_EQ(got.value, value) << "'" << text << "' reading " << reading;
      } else {
        // Words whole, or their first bytes, as many as there is room for.
        std::string word;
        want >> word;
        char bytes[64];
        const std::size_t room = rng() % 2 ? sizeof bytes : 1 + rng() % queries::Input::wordRoom;
        const std::size_t size = in.readWord(bytes, room);
        ASSERT_EQ(std::string(bytes, size), word.substr(0, room)) << "'" << text << "' reading " << reading;
        if (word.empty()) break;
        if (word.size() > room) {
          ASSERT_TRUE(in.continues()) << "'" << text << "' reading " << reading;
          break;  // the stream has read the rest of the word
        }
      }
    }
  }
}

TEST(Input, LinesOfItemsAcrossBlocks) {
  // After a word, line() is one more than the line ends before its end; at
  // the end of the input a last line end starts no line of its own. Asked
  // at random words, since each asking counts in the current block. Every
  // fourth text nearly all line ends, long runs of them between words.
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    const std::string alphabet = round % 4 == 3 ? std::string(600, '\n') + "a" : "\n\n \t\rab";
    std::string text;
    for (std::size_t i = rng() % 300000; i > 0; --i) text += alphabet[rng() % alphabet.size()];
    queries::Input in(textSource(text, round % 2 ? wholeBlocks : 1 + rng() % 70000));
    std::size_t at = 0;          // where the oracle stands in `text`
    std::uint64_t lineEnds = 0;  // before `at`
    for (;;) {
      char bytes[queries::Input::wordRoom];
      const std::size_t size = in.readWord(bytes, 8);
      for (; at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); ++at) lineEnds += text[at] == '\n';
      at += size;
      if (size == 0) {
        ASSERT_EQ(in.line(), lineEnds + 1 - (!text.empty() && text.back() == '\n')) << round << " at the end";
        break;
      }
      if (rng() % 64 == 0) {
        ASSERT_EQ(in.line(), lineEnds + 1) << round << " at " << at;
      }
    }
  }
}

TEST(Input, OutOfRangeAndMessageTexts) {
  const struct {
    const char* text;
    queries::Integer::Result result;
    std::int32_t value;
    const char* shown;  // quoted(text, more)
  } cases[] = {
      {" 2147483647", queries::Integer::read, INT32_MAX, "'2147483647'"},
      {"-2147483648", queries::Integer::read, INT32_MIN, "'-2147483648'"},
      {"2147483648", queries::Integer::outOfRange, 0, "'2147483648'"},
      {"-2147483649", queries::Integer::outOfRange, 0, "'-2147483649'"},
      {"+000000000000000000000000000000012", queries::Integer::read, 12, "'+00000000000000000000000...'"},
      {"99999999999999999999999999999999999999", queries::Integer::outOfRange, 0, "'999999999999999999999999...'"},
      {"x\x01\xff", queries::Integer::noDigits, 0, "'x\\x01\\xff'"},
      {"+x", queries::Integer::noDigits, 0, "'+x'"},
      {"", queries::Integer::noDigits, 0, "''"},
  };
  for (const auto& c : cases) {
    queries::Input in(textSource(c.text, 3));
    const queries::Integer got = in.readInt();
    EXPECT_EQ(got.result, c.result) << c.text;
    EXPECT_EQ(got.value, c.value) << c.text;
    EXPECT_EQ(queries::quoted(got.text, got.more), c.shown) << c.text;
  }
}

TEST(Input, TheProgramsShareOneReaderAndWriter) {
  const auto source = [](const std::string& program, const char* file) {
    std::ifstream in(std::string(SOURCE_DIR) + "/" + program + "/" + file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at; (at = text.find("namespace " + program)) != std::string::npos;)
      text.replace(at, 10 + program.size(), "namespace PROGRAM");
    return text;
  };
  for (const char* file : {"input.h", "output.h", "files.h"}) {
    ASSERT_FALSE(source("queries", file).empty());
    EXPECT_EQ(source("korvane", file), source("queries", file)) << file;
    EXPECT_EQ(source("umbrix", file), source("queries", file)) << file;
  }
}

TEST(Input, TheProgramsMainsAreCopies) {
  // Each program's main.cpp but for its own texts (the header comment, the
  // usage, whether its input may be missing, its run): korvane's and
  // umbrix's the same, and queries' every line of theirs, in order, with its
  // thread count's besides.
  const auto lines = [](const std::string& program) {
    std::ifstream in(std::string(SOURCE_DIR) + "/" + program + "/main.cpp");
    std::vector<std::string> kept;
    bool code = false, usage = false;
    for (std::string line; std::getline(in, line);) {
      const std::string name = std::string(1, static_cast<char>(std::toupper(program[0]))) + program.substr(1);
      for (const std::string& word : {name, program}) {
        for (std::size_t at; (at = line.find(word)) != std::string::npos;) line.replace(at, word.size(), "PROGRAM");
      }
      code = code || line.starts_with("#include");
      if (line.find("usage =") != std::string::npos) usage = true;
      const bool own = !code || usage || line.find("inputRequired =") != std::string::npos ||
                       line.find("runPROGRAM(") != std::string::npos || line == "#include \"driver.h\"" ||
                       line == "#include \"PROGRAM.h\"";
      if (usage && line.ends_with(";")) usage = false;
      if (!own) kept.push_back(line);
    }
    return kept;
  };
  const std::vector<std::string> korvane = lines("korvane");
  ASSERT_GT(korvane.size(), 200u);
  EXPECT_EQ(lines("umbrix"), korvane);
  // Word by word, since clang-format lays out a list of another length
  // otherwise.
  const auto words = [](const std::vector<std::string>& text) {
    std::vector<std::string> all;
    for (const std::string& line : text) {
      std::istringstream in(line);
      for (std::string word; in >> word;) all.push_back(word);
    }
    return all;
  };
  const std::vector<std::string> theirs = words(korvane), queries = words(lines("queries"));
  std::size_t at = 0;
  for (const std::string& word : queries) at += at < theirs.size() && word == theirs[at] ? 1 : 0;
  EXPECT_EQ(at, theirs.size()) << "queries/main.cpp lacks, or has out of order, word " << at << ": "
                               << theirs[std::min(at, theirs.size() - 1)];
}

}  // namespace
