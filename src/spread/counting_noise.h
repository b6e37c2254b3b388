// Counting noise drawn afresh: a counter-based generator keyed by (seed, replica, file, line),
// so every count of every replica has its own stream whatever thread draws it, and Poisson
// deviates from IEEE arithmetic alone (+ - * / and sqrt), so they are the same on any machine.
#pragma once

#include <cstdint>

namespace granul {

// SplitMix64's finaliser: a bijection of 64-bit words that spreads every input bit.
std::uint64_t mix64(std::uint64_t x);

// The uniform deviates of one stream, identified by its key.
class CountStream {
 public:
  CountStream(std::uint64_t seed, std::uint64_t replica, std::uint64_t file, std::uint64_t line);
  std::uint64_t bits();  // the next 64 random bits
  double open_unit();    // the next deviate of (0, 1): never 0, never 1

 private:
  std::uint64_t key_;
  std::uint64_t counter_ = 0;
};

// Natural logarithm and exponential to about 1e-15 relative, from basic arithmetic only.
double noise_log(double x);  // -infinity at 0; x must not be negative
double noise_exp(double x);
// log(k!) for k >= 0.
double log_factorial(std::int64_t k);

// A Poisson deviate of the given mean, a whole number: by inversion below a mean of 10, by
// Hormann's transformed rejection (PTRS) from there. A mean of zero or less (or not a number)
// gives 0; one of 1e15 or more is returned as it is, its noise being below a float's step.
double poisson(double mean, CountStream& stream);

}  // namespace granul
