// Fuzz target: arbitrary bytes through the umbrix run. The outcome keeps
// the contract, and an answer is the fixed one or the 64-bit reference.
#include <cstdint>
#include <sstream>
#include <string>

#include "check.h"
#include "run_text.h"
#include "umbrix.h"
#include "umbrix_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string output;
  const umbrix::Outcome outcome = runText(umbrix::runUmbrix, input, output);
  requireOutcome(outcome.status, outcome.message);
  if (outcome.status != 0) {
    require(output.empty(), "a rejected input gives no answer");
    return 0;
  }
  // Accepted: four integers of the 32-bit range, as formatted reading takes
  // them, with non-zero divisors.
  std::istringstream in{std::string(input)};
  std::int32_t w[4] = {};
  require(static_cast<bool>(in >> w[0] >> w[1] >> w[2] >> w[3]), "an answer comes from four integers");
  require(output == reference(w[0], w[1], w[2], w[3]), "the answer is the fixed one or the 64-bit reference's");
  return 0;
}
