#pragma once

#include <vector>

#include <QString>
#include <gtest/gtest.h>

#include "room/LineStore.h"

namespace zandrel::test {

// After a flood of lines numbered 0, 1, 2, ... up to `last`: the store keeps the newest lines, in
// order, without a gap.
inline void ExpectTheNewestOfAFloodInOrder(const std::vector<ShownLine>& stored, int last)
{
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(QString::fromStdU16String(stored.back().text).toInt(), last);
    const auto number = [](const ShownLine& line) { return QString::fromStdU16String(line.text).toInt(); };
    for (std::size_t i = 1; i < stored.size(); ++i)
        ASSERT_EQ(number(stored[i]), number(stored[i - 1]) + 1);
}

}  // namespace zandrel::test
