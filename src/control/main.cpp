// GRANUL: X-ray powder-diffraction line-profile analysis. One run per invocation.
#include <iostream>
#include <memory>

#include "control/driver.h"

int main() {
  auto rs = std::make_unique<granul::RunState>(std::cin, std::cout);
  return granul::run_granul(*rs);
}
