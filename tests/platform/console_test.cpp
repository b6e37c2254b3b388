// Console lines: answers without their line ends, prompts flushed at once, end of input.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/errors.h"

namespace granul {
namespace {

// Counts the flushes reaching the output, the way a pipe would see them.
struct CountingBuffer : std::stringbuf {
  int flushes = 0;
  int sync() override {
    ++flushes;
    return std::stringbuf::sync();
  }
};

TEST(Console, AnswersComeWithoutTheirLineEnds) {
  std::istringstream in("Y\r\nSI\n\n   \nlast");
  std::ostringstream out;
  Console console(in, out);
  for (const char* expected : {"Y", "SI", "", "   ", "last"}) {
    EXPECT_EQ(console.read("question"), expected);
  }
}

TEST(Console, EndOfInputNamesTheQuestion) {
  std::istringstream in("only\n");
  std::ostringstream out;
  Console console(in, out);
  console.read("first");
  try {
    console.read("Do you wish to try again? (Y/N)");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(),
                 "console input ended while waiting for the answer to: "
                 "Do you wish to try again? (Y/N)");
  }
  std::istringstream broken("Y\n");
  broken.setstate(std::ios::badbit);
  Console failed(broken, out);
  EXPECT_THROW(failed.read("q"), InputError);
}

TEST(Console, EachLineIsWrittenAndFlushedAtOnce) {
  std::istringstream in;
  CountingBuffer buffer;
  std::ostream out(&buffer);
  Console console(in, out);
  console.write(" RUN COMPLETED");
  EXPECT_EQ(buffer.flushes, 1);
  console.write("");
  EXPECT_EQ(buffer.flushes, 2);
  EXPECT_EQ(buffer.str(), " RUN COMPLETED\n\n");
}

}  // namespace
}  // namespace granul
