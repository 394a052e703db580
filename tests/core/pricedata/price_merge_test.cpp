#include "core/pricedata/price_merge.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/pricedata/price_file.h"
#include "pellanor_test/temp_dir.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

RecordLines Lines(const std::vector<std::string>& lines) {
  RecordLines records;
  for (const std::string& line : lines) records.Add(line);
  return records;
}

std::vector<std::string> Rows(const RecordLines& records) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < records.size(); ++i) rows.emplace_back(records[i]);
  return rows;
}

void Write(const std::string& path, std::string_view text) {
  ASSERT_TRUE(test::WriteFileWithMode(path, text, 0644));
}

TEST(MergePriceFileTest, RecordsComeOutInDateOrderInTheWindowsForm) {
  test::TempDir dir;
  // A count line, a comment, and another date format and field order.
  Write(dir.File("other.csv"),
        "2\r\nD3CVHL\r\n; note\r\n950306,45,700,46,44\r\n950302,44,800,45,43\r\n");
  const RecordLines window =
      Lines({"03/01/95\t1200\t45.5\t44.25\t45", "03/03/95\t900\t45.75\t45\t45.5"});
  auto merged = MergePriceFile(dir.File("other.csv"), window, "D0VHLC");
  ASSERT_TRUE(merged.ok()) << merged.status().ToString();
  EXPECT_THAT(Rows(*merged),
              ElementsAre("03/01/95\t1200\t45.5\t44.25\t45", "03/02/95\t800\t45\t43\t44",
                          "03/03/95\t900\t45.75\t45\t45.5", "03/06/95\t700\t46\t44\t45"));
}

TEST(MergePriceFileTest, OpenAndOpenInterestSurviveAndCenturiesOrder) {
  test::TempDir dir;
  Write(dir.File("o.csv"), "D0VOHLCI\r\n01/03/00,5,10,11,9,10.5,321\r\n");
  const RecordLines window = Lines({"12/31/99\t7\t20\t21\t19\t20.5\t123"});
  auto merged = MergePriceFile(dir.File("o.csv"), window, "D0VOHLCI");
  ASSERT_TRUE(merged.ok()) << merged.status().ToString();
  EXPECT_THAT(
      Rows(*merged),
      ElementsAre("12/31/99\t7\t20\t21\t19\t20.5\t123", "01/03/00\t5\t10\t11\t9\t10.5\t321"));
}

TEST(MergePriceFileTest, MergingAFileIntoItselfDoublesEveryRecordSideBySide) {
  test::TempDir dir;
  Write(dir.File("self.csv"), "D0VHLC\r\n03/02/95,1,2,1,1.5\r\n03/01/95,3,4,3,3.5\r\n");
  Result<PriceFileContents> self = LoadPriceFile(dir.File("self.csv"));
  ASSERT_TRUE(self.ok());
  auto merged = MergePriceFile(dir.File("self.csv"), self->records, "D0VHLC");
  ASSERT_TRUE(merged.ok()) << merged.status().ToString();
  EXPECT_THAT(Rows(*merged),
              ElementsAre("03/01/95\t3\t4\t3\t3.5", "03/01/95\t3\t4\t3\t3.5",
                          "03/02/95\t1\t2\t1\t1.5", "03/02/95\t1\t2\t1\t1.5"));
}

TEST(MergePriceFileTest, ADateTheWindowsFormatCannotHoldIsRefusedByItsLine) {
  test::TempDir dir;
  // The comment and the count line count as lines of the file.
  Write(dir.File("o.csv"), "1\r\nD3VHLC\r\n; y2k\r\n991231,1,2,1,1.5\r\n000103,1,2,1,1.5\r\n");
  const RecordLines window = Lines({"36524\t7\t20\t19\t20.5"});
  const struct {
    const char* sequence;
    const char* refusal;  // nullptr: merged
  } cases[] = {
      {"D9VHLC",
       ", line 5: The date '000103' (3 January 2000) cannot be written in the Serialized date "
       "format, which holds only 1 March 1900 to 31 December 1999."},
      {"D0VHLC", nullptr},
  };
  for (const auto& c : cases) {
    auto merged = MergePriceFile(dir.File("o.csv"), window, c.sequence);
    EXPECT_EQ(merged.status().text(), c.refusal ? dir.File("o.csv") + c.refusal : "");
  }
  // The window's own records are checked as well, and named by their place.
  const RecordLines wrapped = Lines({"36524\t7\t20\t19\t20.5", "4\t1\t2\t1\t1.5"});
  Write(dir.File("p.csv"), "D9VHLC\r\n36525,1,2,1,1.5\r\n");
  EXPECT_EQ(MergePriceFile(dir.File("p.csv"), wrapped, "D9VHLC").status().text(),
            "Record 2: The date '4' (9 June 2079) cannot be written in the Serialized date format, "
            "which holds only 1 March 1900 to 31 December 1999.");
}

TEST(MergePriceFileTest, AFileThatWillNotOpenGivesMessageOne) {
  test::TempDir dir;
  const RecordLines window = Lines({"03/01/95\t1\t2\t1\t1.5"});
  auto missing = MergePriceFile(dir.File("missing.csv"), window, "D0VHLC");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().ToMessage(), CannotOpenMessage(dir.File("missing.csv")));
  EXPECT_EQ(missing.status().system_error(), ENOENT);

  // Held for update by another opener: refused, not read half-written.
  Write(dir.File("held.csv"), "D0VHLC\r\n03/02/95,1,2,1,1.5\r\n");
  Result<PriceFile> holder = PriceFile::Open(dir.File("held.csv"), PriceFileAccess::kUpdate);
  ASSERT_TRUE(holder.ok());
  EXPECT_FALSE(MergePriceFile(dir.File("held.csv"), window, "D0VHLC").ok());
}

}  // namespace
}  // namespace pellanor
