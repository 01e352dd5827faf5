#pragma once

// The streamer's rules as the room's followers name them: whoever shows or hears the room's lines
// takes these from here, and the rules' own types stay the room's business.

#include "linerules/LineFilter.h"
#include "linerules/LineRules.h"
#include "linerules/RuleList.h"

namespace zandrel {

using RoomVerdict = LineVerdict;
using RoomRuleSettings = LineRuleSettings;
using RoomRuleProblem = RuleProblem;

}  // namespace zandrel
