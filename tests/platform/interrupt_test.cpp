// The interruption flag: a first signal is only noted and acted on at a safe point; a second
// one ends the process at once.
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/errors.h"

namespace granul {
namespace {

TEST(Interrupt, AFirstSignalIsNotedAndThrownAtTheNextSafePoint) {
  install_interrupt_handlers();
  reset_interrupt();
  EXPECT_NO_THROW(check_interrupt());
  std::raise(SIGTERM);
  EXPECT_EQ(interrupt_signal(), SIGTERM);
  try {
    check_interrupt();
    FAIL() << "no interruption";
  } catch (const Interrupted& i) {
    EXPECT_EQ(i.signal, SIGTERM);
  }
  reset_interrupt();
  EXPECT_NO_THROW(check_interrupt());
}

TEST(InterruptDeathTest, ASecondCtrlCEndsAtOnce) {
  EXPECT_EXIT(
      {
        install_interrupt_handlers();
        reset_interrupt();
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::exit(0);  // not reached
      },
      ::testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
}  // namespace granul
