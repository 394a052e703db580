// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/merge_route.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/merge_form.h"

namespace pellanor {
namespace {

// A route must give, for every record, exactly what the common form's own
// functions give: the same key (from ToCommonFormFor's form when dates are
// refused on the way in), the same common form, the same record written
// out, and the same refusals.
void ExpectTheLongWay(std::string_view line, std::string_view from, std::string_view to,
                      bool refuse) {
  SCOPED_TRACE("'" + std::string(line) + "' " + std::string(from) + " -> " + std::string(to) +
               (refuse ? " refusing" : ""));
  const MergeRoute route(from, to, refuse);
  std::string common;
  ToCommonForm(line, from, common);
  Status entered;
  if (refuse) {
    std::string checked;
    entered =
        ToCommonFormFor(DateFormatChar(ParseSequenceShape(to).date_format), line, from, checked);
  }
  const std::int32_t key = LeadingYymmddOrderKey(common).value_or(-1);

  std::int32_t route_key = 0;
  const Status route_entered = route.Key(line, route_key);
  EXPECT_EQ(route_entered.text(), entered.text());
  if (entered.ok()) {
    EXPECT_EQ(route_key, key);
  }

  std::string route_common;
  route.Common(line, route_common);
  EXPECT_EQ(route_common, common);

  for (const char separator : {',', '\t'}) {
    std::string out;
    const Status out_status = FromCommonForm(common, to, separator, out);
    char room[kMergedRecordRoom];
    std::size_t size = 0;
    const Status written = route.WriteOut(line, separator, room, size);
    EXPECT_EQ(written.text(), out_status.text());
    if (out_status.ok()) {
      EXPECT_EQ(std::string_view(room, size), out);
    }

    MergePlace place;
    Status place_written;
    char located_room[kMergedRecordRoom];
    const Status located = route.Locate(line, separator, place, located_room, place_written);
    EXPECT_EQ(located.text(), entered.text());
    if (entered.ok()) {
      EXPECT_EQ(place.key, key);
      // The bytes the merge orders records of one key by: those of the
      // common form after the date, case folded, behind a date of the form
      // it says.
      if (place.date_form != 0) {
        const std::size_t comma = common.find(',');
        EXPECT_EQ(comma == 6, place.date_form == 1) << common;
        std::uint64_t after = 0;
        for (std::size_t i = comma + 1; i < comma + 9; ++i) {
          const auto byte = static_cast<unsigned char>(common[i]);
          after = (after << 8) | (byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
        }
        EXPECT_EQ(place.after_date, after) << common;
      }
      EXPECT_EQ(place_written.text(), out_status.text());
      if (out_status.ok()) {
        EXPECT_EQ(std::string_view(located_room, place.written_size), out);
        // What the sorted merge keeps of a record is enough to write it.
        if (place.unchanged) {
          EXPECT_EQ(out, line);
        }
        if (place.date_only) {
          char date[16];
          char* const date_end = route.PutDateOf(place.key, place.date_form, date);
          EXPECT_EQ(std::string(line.substr(0, place.date_begin)) +
                        std::string(date, static_cast<std::size_t>(date_end - date)) +
                        std::string(line.substr(place.date_end)),
                    out);
        }
      }
      // Found without being written, the same place.
      MergePlace found;
      Status found_written;
      ASSERT_TRUE(route.Locate(line, separator, found, nullptr, found_written).ok());
      EXPECT_EQ(found.key, place.key);
      EXPECT_EQ(found.after_date, place.after_date);
      EXPECT_EQ(found.date_form, place.date_form);
      EXPECT_EQ(found.unchanged, place.unchanged);
      EXPECT_EQ(found.date_only, place.date_only);
      EXPECT_EQ(found.date_begin, place.date_begin);
      EXPECT_EQ(found.date_end, place.date_end);
    }
    std::int32_t unchanged_key = 0;
    if (separator == ',' && route.Unchanged(line, &unchanged_key)) {
      EXPECT_EQ(out, line) << "said to be unchanged";
      EXPECT_EQ(unchanged_key, key);
    }
  }
}

constexpr const char* kSequences[] = {
    "D0VOHLCI", "D3VOHLCI", "D1VHLC",  "D2VC", "D4OHLC", "D5VHLCI", "DVHLC",
    "VDHLC",    "D9VHLC",   "D0VVHLC", "D3",   "HLC",    "",        "d0vhlc",
};

TEST(MergeRouteTest, RecordsOfEveryShapeGoTheWayOfTheCommonForm) {
  const std::vector<std::string> lines = {
      // Usual records under each layout, and the same days written otherwise.
      "03/01/95,1200,45,46,44.5,45.5,310",
      "950301,1200,45,46,44.5,45.5,310",
      "030195\t1200\t46\t44.5",
      "95/03/01,7",
      "01/03/95,45,46,44,45.5",
      "010395,1,2,3,4,5",
      "3/1/95,1,2,3,4",
      "03.01.95,1,2,3,4",
      "03-01-95,1,2,3,4",
      // Years in full, in and out of the two-digit range, and short ones.
      "03/01/1995,1,2,3,4",
      "03/01/2069,1,2,3,4",
      "03/01/1850,1,2,3,4",
      "03/01/150,1,2,3,4",
      "03/01/0095,1,2,3,4",
      "03/01/19950,1,2,3,4",
      "2069/03/01,1,2",
      "01/03/1968,1,2,3",
      "19950301,1,2,3,4",
      "10000101,843566,24.32,1,2,3,4",
      // Days no calendar has, and dates that read as no date at all.
      "13/45/95,1,2,3,4",
      "00/00/00,1,2,3,4",
      "991399,1,2,3,4",
      "95,1,2",
      "x,1,2,3",
      "03/01,1,2,3",
      " 3/1/95,1,2",
      "+3/1/95,1,2",
      "003/01/95,1,2",
      "9503,1,2,3",
      // Serial days.
      "34759,1,2,3,4",
      "40000,1,2,3,4",
      "61,1,2",
      "0,1,2",
      // Fields: missing, extra, empty, long, odd, and runs of separators.
      "03/01/95",
      "03/01/95,1",
      "03/01/95,1,2,3,4,5,6,7,8,9",
      ",03/01/95,1,2,3,4",
      "03/01/95,,1,2,3,4",
      "03/01/95,1,2,3,4,",
      "03/01/95,\t1,2\t,3,4",
      "03/01/95,123456789012345,2,3,4",
      "03/01/95,AbC,x y,-3,+4",
      "03/01/95,1.5e3,2,3,4",
      "03/01/95,AbC,XyZ,1,2,3,4",
      "950301,ABCDEFGH,1,2,3,4,5",
      "03/01/1995,Q,R,S,T,U,V",
      "",
      // Longer than the bit maps take.
      "03/01/95,12345678901,12345678901,12345678901,12345678901,12345678901,1",
      std::string(300, '1'),
  };
  for (const char* from : kSequences) {
    for (const char* to :
         {"D0VOHLCI", "D3VOHLCI", "D3VHLC", "D1VC", "D2OHLCI", "D9VHLC", "D4VHLC", "CLHVD5"}) {
      for (const bool refuse : {false, true}) {
        for (const std::string& line : lines) ExpectTheLongWay(line, from, to, refuse);
      }
    }
  }
}

// Records made of random pieces: dates of every shape, fields of every
// kind, separators alone and in runs.
TEST(MergeRouteTest, RandomRecordsGoTheWayOfTheCommonForm) {
  std::mt19937 random(1969);
  auto pick = [&](const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
  };
  auto number = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const std::vector<std::string> separators = {",", ",", ",", "\t", ",,", ",\t", "\t\t"};
  const std::vector<std::string> fields = {"0",
                                           "1",
                                           "12.5",
                                           "45.125",
                                           "1200",
                                           "AbC",
                                           "x y",
                                           "-3",
                                           "1e3",
                                           "12345678901",
                                           "123456789012",
                                           ".",
                                           "00000000000000000001"};
  auto date = [&] {
    const std::string parts[] = {std::to_string(number(0, 99)), std::to_string(number(0, 13)),
                                 std::to_string(number(0, 40))};
    auto two = [](const std::string& text) { return text.size() < 2 ? "0" + text : text; };
    switch (number(0, 7)) {
      case 0:
        return two(parts[1]) + "/" + two(parts[2]) + "/" + two(parts[0]);
      case 1:
        return parts[1] + pick({"/", ".", "-"}) + parts[2] + "/" + std::to_string(number(0, 2500));
      case 2:
        return two(parts[0]) + two(parts[1]) + two(parts[2]);
      case 3:
        return std::to_string(number(1000, 2400)) + two(parts[1]) + two(parts[2]);
      case 4:
        return std::to_string(number(0, 70000));
      case 5:
        return std::to_string(number(1000, 2400)) + "/" + two(parts[1]) + "/" + two(parts[2]);
      case 6:
        return two(parts[2]) + "/" + two(parts[1]) + "/" + parts[0] + pick({"", "x", "5"});
      default:
        return pick(fields);
    }
  };
  for (int n = 0; n < 3000; ++n) {
    std::string line = number(0, 9) == 0 ? pick(separators) : "";
    line += date();
    const int count = number(0, 8);
    for (int k = 0; k < count; ++k) line += pick(separators) + pick(fields);
    if (number(0, 9) == 0) line += pick(separators);
    const char* from = kSequences[number(0, static_cast<int>(std::size(kSequences)) - 1)];
    // Records going out under their own sequence a third of the time.
    const char* to = number(0, 2) == 0 ? from : kSequences[number(0, 8)];
    ExpectTheLongWay(line, from, to, number(0, 1) == 1);
  }
}

}  // namespace
}  // namespace pellanor
