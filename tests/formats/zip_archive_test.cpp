// A zip member costs what it really holds, never what its entry claims: a member past the limit
// is refused before it is read, one whose entry lies about its size is refused once the lie
// shows, and the memory of the process stays near its start in every case (measured in the
// child's peak resident set).
#include <gtest/gtest.h>

#include <cstdint>

#include "support/e2e.h"
#include "support/file_bytes.h"
#include "support/peak_memory.h"
#include "support/zip_writer.h"

namespace granul::test {
namespace {

const std::string CONTAINER = "Experiment0/DataContainer.xml";

// The uncompressed size of the archive's first member set to `size` in its local header and in
// the central directory, as a damaged or forged archive would give it.
void declare_size(const fs::path& path, std::uint32_t size) {
  std::string bytes = bytes_of(path);
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(size >> (8 * i));
  };
  put(bytes.find(std::string("PK\x03\x04", 4)) + 22);
  put(bytes.find(std::string("PK\x01\x02", 4)) + 24);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ZipMember, WhatAnEntryClaimsIsNeverAllocated) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  struct Case {
    const char* what;
    std::size_t blanks;      // of the member "<a> ... </a>"
    std::uint32_t declared;  // 0: as written
    const char* said;
  };
  const Case cases[] = {
      {"a member past the limit", 130 * MiB, 0, "more than the limit of 128 MiB per member"},
      {"a large member declared small", 130 * MiB, 1000,
       "holds more than the 1000 bytes its entry declares"},
      {"a small member declared 100 MiB", 1000, 100 * MiB,
       "holds 1007 bytes where its entry declares 104857600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunFolder f;
    // Made and let go before the run, so that the measured child shares none of it.
    write_zip(f / "hostile.brml", {{CONTAINER, "<a>" + std::string(c.blanks, ' ') + "</a>"}});
    if (c.declared) declare_size(f / "hostile.brml", c.declared);
    const MeasuredRun r =
        run_measured(f.path(), {"import", "--reference", "hostile.brml", "--broadened",
                                "hostile.brml", "--as", "R", "B", "--peaks", "10:a"});
    EXPECT_EQ(r.status, 2) << r.errors;
    EXPECT_NE(r.errors.find("hostile.brml, member " + CONTAINER + ": "), std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
    // The program, its libraries and the archive itself: no member of megabytes is ever held.
    if (PEAK_IS_THE_PROGRAMS) {
      EXPECT_LT(r.peak_kib, 40 * 1024) << r.errors;
    }
  }
}

}  // namespace
}  // namespace granul::test
