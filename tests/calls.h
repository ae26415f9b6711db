// Calls of the three binaries as a user types them: a shell command run in
// a scratch folder holding the files given, and every file there read back
// afterwards (not the symbolic links), so that a test sees each file a call
// made, changed or left.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "e2e.h"

using Files = std::map<std::string, std::string>;  // path in the folder: bytes

struct Program {
  std::string name, binary;
  std::string sample, answer;  // a complete input and its output
  std::string bad, badError;   // an input outside the format, and its message after "NAME: FILE:"
  std::string badOutput;       // what its output holds
};

inline const Program programs[] = {
    {"queries", QUERIES_BIN, "2 2\n5 12\n1? ?\n", "3\n16\n", "1 1\nx ?\n",
     "2: test case 1, number 1: 'x' is not a number of 1 to 9 digits", ""},
    {"korvane", KORVANE_BIN, "10 5\n.D..#.D...\nRRLLL\n", "2\n2 7\n", "-1 1 D R", "1: the row length '-1' is negative",
     ""},
    {"umbrix", UMBRIX_BIN, "3 4 100 100", "825\n", "0 1 2 3", "1: the first value is 0: division by zero", ""},
};

struct Call {
  int status = -1;
  std::string printed, errors;
  Files files;  // every file of the folder afterwards, the ones given included
};

// Runs the shell `command` in a new folder holding `files` (and the folders
// their paths name), with $P the program; then reads back every file there.
inline Call call(const Program& p, const Files& files, const std::string& command,
                 const std::function<void(const std::filesystem::path&)>& prepare = {}) {
  std::string pattern = (std::filesystem::temp_directory_path() / "operands-XXXXXX").string();
  const std::filesystem::path scratch = mkdtemp(pattern.data());
  const std::filesystem::path dir = scratch / "work";
  for (const auto& [path, bytes] : files) {
    std::filesystem::create_directories((dir / path).parent_path());
    writeFile(dir / path, bytes);
  }
  std::filesystem::create_directories(dir);
  if (prepare) prepare(dir);
  const std::string shell = std::string(runLimits) + "cd '" + dir.string() + "' && P='" + p.binary + "' && (" +
                            command + ") </dev/null >'" + (scratch / "stdout.txt").string() + "' 2>'" +
                            (scratch / "stderr.txt").string() + "'";
  Call got;
  const int raw = std::system(shell.c_str());
  got.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  got.printed = readFile(scratch / "stdout.txt");
  got.errors = readFile(scratch / "stderr.txt");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) got.files[std::filesystem::relative(entry.path(), dir).string()] = readFile(entry);
  }
  std::filesystem::remove_all(scratch);
  return got;
}

// `files` with `more` added.
inline Files with(Files files, const Files& more) {
  files.insert(more.begin(), more.end());
  return files;
}
