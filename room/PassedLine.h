#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "room/LineStore.h"
#include "room/RoomRules.h"

namespace zandrel {

// A line that got past the block list, as those who follow the room (read-aloud, the chat log) hear
// of it.
struct PassedLine {
    ShownLine line;                           // as the overlay shows it: tags replaced, cut
    RoomVerdict verdict = RoomVerdict::Show;  // Show, Highlight, or Hide (only gifts and highlights show)
    bool merged = false;                      // a repeat, counted in an earlier line
    // For a repeat, the earlier line it counted into: its serial in the room's store, when it was
    // shown, and how many lines it stands for now, this one included.
    std::uint64_t into = 0;
    std::time_t intoShownAt{};
    int count = 1;
    // The whole text the server sent, decoded, tags and line breaks as they came; only while a
    // follower asked for it (CRoomModel::PassOn::WholeText), empty otherwise.
    std::u16string wholeText{};
};

}  // namespace zandrel
