#pragma once

#include <QTest>

#include "room/RoomModel.h"

namespace zandrel::test {

// The room compiles its rules off the UI thread: runs the event loop until the rules last set are
// in force, for at most ten seconds.
inline bool LineRulesReady(const CRoomModel& room)
{
    return QTest::qWaitFor([&] { return !room.RulesPending(); }, 10000);
}

// Sets the room's rules and waits until they are in force.
inline bool ApplyLineRules(CRoomModel& room, const LineRuleSettings& rules)
{
    room.SetRules(rules);
    return LineRulesReady(room);
}

}  // namespace zandrel::test
