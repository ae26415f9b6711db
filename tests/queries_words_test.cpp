// Keys: the two normalisations of a pattern word, the code the reader makes
// of it in one pass, and keyOf, which turns a code back into its key.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "trie.h"
#include "words.h"

namespace {

using namespace queries;

TEST(Keys, PadMarkAndCode) {
  const auto text = [](const Key& k) { return std::string(k.begin(), k.end()); };
  EXPECT_EQ(text(padKey("")), "000000000");
  EXPECT_EQ(text(padKey("1?")), "00000001?");
  EXPECT_EQ(text(padKey("123456789")), "123456789");
  Key key = padKey("?5?");
  markWildcards(key);
  EXPECT_EQ(text(key), "000000:5:");
  EXPECT_EQ(text(keyOf(0)), "000000000");
  EXPECT_EQ(text(keyOf(10 * 121 + 5 * 11 + 10)), "000000:5:");
  EXPECT_EQ(text(keyOf(2357947690)), ":::::::::");  // 11^9 - 1
}

TEST(Keys, CodesOrderKeysAsTheTrieDoes) {
  // Every key code from both ends and a stride between: keyOf is the
  // base-11 writing, and codes rise as the keys do, ':' after '9'.
  std::string before;
  for (std::uint64_t code = 0; code < 2357947691; code += code < 3000 || code > 2357944000 ? 1 : 99991) {
    const Key key = keyOf(static_cast<std::uint32_t>(code));
    std::uint64_t back = 0;
    for (const char c : key) back = back * 11 + static_cast<std::uint64_t>(c - '0');
    ASSERT_EQ(back, code);
    const std::string now(key.begin(), key.end());
    ASSERT_LT(before, now);
    before = now;
  }
}

TEST(Keys, TheReadersCodeIsThatOfThePaddedMarkedKey) {
  std::mt19937 rng(8);
  const std::string alphabet = "0123456789??";
  for (int round = 0; round < 20000; ++round) {
    std::string word;
    for (std::size_t i = 1 + rng() % 9; i > 0; --i) word += alphabet[rng() % alphabet.size()];
    Key key = padKey(word);
    markWildcards(key);
    std::uint32_t code = 0;
    ASSERT_TRUE(patternCode(word, code)) << word;
    ASSERT_EQ(keyOf(code), key) << word;
  }
  std::uint32_t code = 0;
  for (const char* bad : {"", "1234567890", "12a", ":", " 1"}) EXPECT_FALSE(patternCode(bad, code)) << bad;
}

}  // namespace
