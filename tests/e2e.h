// Runs a program binary in a fresh scratch folder and collects what it did.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "same_text.h"

struct ProgramRun {
  int status = -1;
  std::optional<std::string> output;  // the task output file, if it exists
  std::string errors;                 // what went to standard error
  std::string printed;                // what went to standard output
};

// How a binary is started beyond the usual: its arguments, and shell
// commands run first (lower limits, say).
struct Start {
  std::string arguments{};
  std::string before{};
};

// The pieces one after another, as one string: a command line or a message.
inline std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string whole;
  for (const std::string_view piece : pieces) whole += piece;
  return whole;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

using Prepare = std::function<void(const std::filesystem::path&)>;

// Ways to make the task output file unwritable: a folder in its place, and a
// link to a device that is always full.
inline std::vector<Prepare> unwritableOutputs(const std::string& outName) {
  return {[outName](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / outName); },
          [outName](const std::filesystem::path& dir) { std::filesystem::create_symlink("/dev/full", dir / outName); }};
}

// Every run is limited, so that a fault fails the test cheaply: a writer
// that runs away stops at the file-size limit (512 MiB), a reader that
// reads what it should not at the processor-time limit (20 s), and one that
// holds what it should not at the address-space limit (1 GiB; not under the
// sanitizers, whose shadow memory needs far more).
#ifdef E2E_SANITIZED
inline constexpr const char* runLimits = "ulimit -f 1048576; ulimit -t 20; ";
#else
inline constexpr const char* runLimits = "ulimit -f 1048576; ulimit -t 20; ulimit -v 1048576; ";
#endif

// Skips a test that limits or measures a program's address space where it
// is not the program's alone: the sanitizers' shadow memory takes far more,
// and under qemu-user the emulator's own buffers come first.
#if defined(E2E_SANITIZED)
#define SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS() \
  GTEST_SKIP() << "the sanitizers' shadow memory takes far more address space"
#elif defined(TASKS_EMULATED)
#define SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS() \
  GTEST_SKIP() << "under qemu-user the emulator's own buffers take address space first"
#else
#define SKIP_WHERE_THE_ADDRESS_SPACE_IS_NOT_THE_PROGRAMS() static_cast<void>(0)
#endif

// Runs `binary` in a new folder that holds `input` as `inName` (none when
// nullopt), after `prepare` has had its way with the folder. Standard output
// and error go to files beside the folder. A run ended by a signal has
// status -1.
inline ProgramRun runIn(const std::string& binary, const std::string& inName, const std::string& outName,
                        const std::optional<std::string>& input, const Prepare& prepare = {}, const Start& start = {}) {
  std::string pattern = (std::filesystem::temp_directory_path() / "e2e-XXXXXX").string();
  const std::filesystem::path scratch = mkdtemp(pattern.data());
  const std::filesystem::path dir = scratch / "work";
  std::filesystem::create_directory(dir);
  if (input) writeFile(dir / inName, *input);
  if (prepare) prepare(dir);
  // The arguments come last, so that a redirection among them wins.
  const std::string command = std::string(runLimits) + start.before + "cd '" + dir.string() + "' && '" + binary +
                              "' </dev/null >'" + (scratch / "stdout.txt").string() + "' 2>'" +
                              (scratch / "stderr.txt").string() + "' " + start.arguments;
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.errors = readFile(scratch / "stderr.txt");
  run.printed = readFile(scratch / "stdout.txt");
  const std::filesystem::path out = dir / outName;
  if (std::filesystem::is_regular_file(out)) run.output = readFile(out);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  std::filesystem::remove_all(scratch);
  return run;
}

// A run that succeeded with exactly this output and this on standard error.
inline void expectDone(const ProgramRun& run, const std::string& output, const std::string& errors) {
  EXPECT_EQ(run.status, 0);
  ASSERT_TRUE(run.output.has_value());
  EXPECT_TRUE(sameText(*run.output, output));
  EXPECT_EQ(run.errors, errors);
}

// A run that succeeded with exactly this output and nothing on standard error.
inline void expectClean(const ProgramRun& run, const std::string& output) { expectDone(run, output, ""); }

// Standard error holds exactly one line, starting with `prefix`.
inline void expectOneLine(const ProgramRun& run, const std::string& prefix) {
  EXPECT_EQ(run.errors.rfind(prefix, 0), 0u) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}
