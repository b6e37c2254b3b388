// No reader crashes or loops on damaged input: every real file cut short at many places and
// with bytes overwritten is either read or refused with an InputError.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/readers.h"
#include "support/xylib_leaks.h"
#include "support/file_bytes.h"

namespace granul {
namespace {

namespace fs = std::filesystem;

using test::bytes_of;

// Reads the bytes as `name` by every reader in turn; anything but InputError fails the test.
void read_all_ways(const std::string& bytes, const std::string& name) {
  using Reader = MeasuredPattern (*)(std::string_view, const std::string&);
  const Reader readers[] = {read_xy,   read_gsas, read_xrdml, read_ras,
                            read_rasx, read_brml, read_uxd};
  for (Reader r : readers) {
    try {
      r(bytes, name);
    } catch (const InputError&) {
    }
  }
  try {
    read_pdcif(bytes, name);
  } catch (const InputError&) {
  }
  try {
    read_measured(bytes, name);
  } catch (const InputError&) {
  }
}

TEST(Robustness, DamagedRealFilesAreReadOrRefused) {
  const fs::path data = fs::path(GRANUL_SOURCE_DIR) / "tests" / "data" / "formats";
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;  // xorshift64, fixed seed
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (const char* file : {"FAP.XRA", "panalytical_powder.xrdml", "panalytical_attenuator.xrdml",
                           "rigaku_nims.ras", "rigaku_zno_counts.rasx", "bruker_absorber.brml",
                           "bruker_cu3au.raw", "bruker_bt86.raw", "bruker_bt86.uxd"}) {
    SCOPED_TRACE(file);
    const std::string bytes = bytes_of(data / file);
    ASSERT_FALSE(bytes.empty());
    for (int cut = 1; cut <= 24; ++cut) {
      EXPECT_NO_FATAL_FAILURE(read_all_ways(bytes.substr(0, bytes.size() * cut / 25), file));
    }
    for (int trial = 0; trial < 24; ++trial) {
      std::string damaged = bytes;
      for (int k = 0; k < 8; ++k) damaged[next() % damaged.size()] = static_cast<char>(next());
      EXPECT_NO_FATAL_FAILURE(read_all_ways(damaged, file));
    }
  }
}

}  // namespace
}  // namespace granul
