// Trimming a chosen set of blanks: only those go, at both ends.
#include "formats/text.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

TEST(TrimBlanks, TakesOnlyTheNamedBlanksFromBothEnds) {
  struct Case {
    const char* text;
    const char* blanks;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  12.5  ", " ", "12.5"},   {" \tA B\t ", " ", "\tA B\t"},  // a tab is not a blank here
      {" \tA B\t ", " \t", "A B"}, {"x", " ", "x"},
      {"    ", " ", ""},           {"", " ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(trim(c.text, c.blanks), c.trimmed);
  }
}

}  // namespace
}  // namespace granul
