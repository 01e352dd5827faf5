#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "streampage/StreamFeed.h"

namespace zandrel {

// One feed message as it goes to every page that is up to date, with the number of rows it
// carries (what a page that loses it has missed).
struct FeedMessage {
    std::string json;
    std::size_t rows = 0;
};

// What a page that connects now must be shown: the newest rows (at most kMaxRows) and the look,
// kept by applying every update in turn. It writes each update's messages once, for all the pages
// that have seen everything before it, and the hello for a page that has not.
//
// Threads: the stream page server's thread alone.
class FeedMirror {
public:
    static constexpr std::size_t kMaxRows = 500;

    // Applies `update` (cleared, replaced, added, grown, look, in that order) and returns its
    // messages in the same order: clear, replace, one batch for the added and grown rows, look.
    // An update that changes nothing gives none.
    std::vector<FeedMessage> Apply(const FeedUpdate& update);

    // The hello for a page that has nothing yet: the look and the newest look.rows rows, and how
    // many rows the page missed. Its rows are written once per change of the mirror, however many
    // pages ask.
    std::string HelloMessage(std::uint64_t dropped);

    const std::deque<FeedRow>& Rows() const { return m_rows; }
    const FeedLook& Look() const { return m_look; }

private:
    void Append(const FeedRow& row);

    std::deque<FeedRow> m_rows;  // oldest first
    FeedLook m_look;
    std::string m_helloStart;  // the hello without its end; empty when a change made it stale
};

}  // namespace zandrel
