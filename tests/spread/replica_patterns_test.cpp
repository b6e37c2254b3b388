// Replicas of a pattern file: only the counts of the blocks the readers take are drawn afresh,
// each from its own stream, in a field the readers read back as the whole count.
#include "spread/replica_patterns.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pattern/scan_header.h"

namespace granul {
namespace {

// Two blocks of 3 points (20.00 to 20.02 by 0.01), the second with a caption and a comment
// after its counts; then a last lead-in line.
std::vector<std::string> two_blocks() {
  return {"TITLE of the file                                    2026-01-01",
          "   1   0   0   3      1.00   20.0000   20.0200    0.0100 1.5405929",
          "    100.00",
          "     25.00",
          "         0",
          "second block",
          "   2   0   0   3      1.00   40.0000   40.0200    0.0100 1.5405929",
          "   4000.00  note",
          "      0.50",
          "     -3.00",
          "end"};
}

TEST(ReplicaPatterns, FindsTheCountsOfEveryBlock) {
  const CountedPattern p = counted_pattern(two_blocks(), "T.IDL");
  EXPECT_EQ(p.at, (std::vector<std::size_t>{2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(p.count, (std::vector<double>{100.0, 25.0, 0.0, 4000.0, 0.5, -3.0}));
}

TEST(ReplicaPatterns, StopsWhereTheReadersStop) {
  std::vector<std::string> lines = two_blocks();
  lines[6] = "   2   0   0   3      1.00   40.0000   40.0200    x.0100 1.5405929";  // no step
  EXPECT_EQ(counted_pattern(lines, "T.IDL").at.size(), 3u);
  lines = two_blocks();
  lines[6] = "   2   0   0   3      1.00   40.0000   40.0200    0.0000 1.5405929";  // step zero
  EXPECT_EQ(counted_pattern(lines, "T.IDL").at.size(), 3u);
  lines = two_blocks();
  lines.resize(9);  // the last block cut short after one count
  EXPECT_EQ(counted_pattern(lines, "T.IDL").at.size(), 5u);
}

TEST(ReplicaPatterns, ReplicaKeepsEveryOtherLineAndTheTailOfACountLine) {
  const CountedPattern p = counted_pattern(two_blocks(), "T.IDL");
  const std::vector<std::string> r = replica_lines(p, 1, 1, 0);
  ASSERT_EQ(r.size(), p.lines.size());
  for (std::size_t i : {0u, 1u, 5u, 6u, 10u}) EXPECT_EQ(r[i], p.lines[i]);
  EXPECT_EQ(r[7].substr(10), "  note");
  // Means of zero and below draw nothing: the count is 0.
  EXPECT_EQ(r[4], "        0.");
  EXPECT_EQ(r[9], "        0.");
  for (std::size_t i : {2u, 3u, 7u, 8u}) {
    const float c = read_count(r[i], "R.IDL", 1);
    EXPECT_EQ(c, std::floor(c));
    EXPECT_GE(c, 0.0f);
  }
}

TEST(ReplicaPatterns, SameKeySameReplicaOtherKeyOtherReplica) {
  const CountedPattern p = counted_pattern(two_blocks(), "T.IDL");
  EXPECT_EQ(replica_lines(p, 5, 3, 1), replica_lines(p, 5, 3, 1));
  for (const auto& other :
       {replica_lines(p, 6, 3, 1), replica_lines(p, 5, 4, 1), replica_lines(p, 5, 3, 0)}) {
    EXPECT_NE(other[7], replica_lines(p, 5, 3, 1)[7]);  // 4000 counts: a tie is most unlikely
  }
}

TEST(ReplicaPatterns, CountFieldsReadBackAsTheWholeCount) {
  struct Case {
    double count;
    const char* field;
  } cases[] = {
      {0, "        0."}, {7, "        7."}, {123456789, "123456789."}, {2.5e12, "2.5000e+12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(count_field(c.count), c.field);
    EXPECT_EQ(read_count(count_field(c.count), "R.IDL", 1), static_cast<float>(c.count));
  }
}

}  // namespace
}  // namespace granul
