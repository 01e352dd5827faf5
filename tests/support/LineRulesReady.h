#pragma once

#include <QTest>

#include "overlay/BubbleDlg.h"

namespace zandrel::test {

// The overlay compiles its rules off the UI thread: runs the event loop until the rules last set
// are in force, for at most ten seconds.
inline bool LineRulesReady(const CBubbleDlg& overlay)
{
    return QTest::qWaitFor([&] { return !overlay.LineRulesPending(); }, 10000);
}

// Sets the overlay's rules and waits until they are in force.
inline bool ApplyLineRules(CBubbleDlg& overlay, const LineRuleSettings& rules, const LineLook& look = {})
{
    overlay.SetLineRules(rules, look);
    return LineRulesReady(overlay);
}

}  // namespace zandrel::test
