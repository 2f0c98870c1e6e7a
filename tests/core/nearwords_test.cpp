#include "core/nearwords.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

TEST(NearWordsTest, EditsAndSuggestions) {
  const struct {
    const char* a;
    const char* b;
    size_t edits;
  } distances[] = {
      {"report", "report", 0}, {"reprot", "report", 1}, {"--fromat", "--format", 1},
      {"chrat", "chart", 1},   {"expor", "export", 1},  {"imprt", "import", 1},
      {"", "abc", 3},          {"abc", "", 3},          {"kitten", "sitting", 3},
      {"ca", "abc", 3},  // a swap is not followed by an insertion into it
  };
  for (const auto& d : distances) {
    EXPECT_EQ(EditDistance(d.a, d.b), d.edits) << d.a << " " << d.b;
    EXPECT_EQ(EditDistance(d.b, d.a), d.edits) << d.b << " " << d.a;
  }
  const std::vector<std::string> commands = {"init", "check", "report", "restore", "help", "page"};
  EXPECT_EQ(DidYouMean("reprot", commands), " (did you mean report?)");
  EXPECT_EQ(DidYouMean("restor", commands), " (did you mean restore?)");
  // Two as near: both, in the table's order.
  EXPECT_EQ(DidYouMean("rest", {"test", "rust", "fest"}), " (did you mean test, rust or fest?)");
  EXPECT_EQ(DidYouMean("rest", {"test", "rust"}), " (did you mean test or rust?)");
  // The nearest only; nothing beyond two edits, nor as many edits as the word has letters.
  EXPECT_EQ(NearWords("chek", {"check", "chart"}), std::vector<std::string>{"check"});
  EXPECT_EQ(DidYouMean("xyzzy", commands), "");
  EXPECT_EQ(DidYouMean("x", {"y", "ab"}), "");
  EXPECT_EQ(DidYouMean("pg", {"page"}), "");
  EXPECT_EQ(DidYouMean("", commands), "");
  // The beginning of one word or of several: each word it begins, before any near word.
  EXPECT_EQ(DidYouMean("rep", commands), " (did you mean report?)");
  EXPECT_EQ(DidYouMean("re", commands), " (did you mean report or restore?)");
  EXPECT_EQ(DidYouMean("p", commands), " (did you mean page?)");
  EXPECT_EQ(DidYouMean("hel", {"help", "hello", "hex"}), " (did you mean help or hello?)");
}

}  // namespace
}  // namespace torvex
