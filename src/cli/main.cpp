// GRANUL: X-ray powder-diffraction line-profile analysis. Without arguments one run of the
// classic console program; with arguments one of the tools (granul --help lists them).
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "control/driver.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  granul::install_interrupt_handlers();
  if (argc > 1) return granul::cli_main(argc, argv);
  auto rs = std::make_unique<granul::RunState>(std::cin, std::cout);
  return granul::run_granul(*rs);
}
