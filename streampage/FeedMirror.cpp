/*
 * Keeps a bounded copy of what the stream page shows by applying each FeedUpdate in order, and
 * returns the JSON messages that pages already up to date should get. Any update that yields
 * messages clears the cached hello start. HelloMessage then rebuilds it once and reuses it for
 * every page that asks before the next change, adding only that page's dropped count.
 */
#include "streampage/FeedMirror.h"

#include <algorithm>

namespace zandrel {

void FeedMirror::Append(const FeedRow& row)
{
    // Dropping the oldest row first keeps the deque at kMaxRows. At 500 rows, a 501st row pushes
    // out the oldest.
    if (m_rows.size() == kMaxRows)
        m_rows.pop_front();
    m_rows.push_back(row);
}

std::vector<FeedMessage> FeedMirror::Apply(const FeedUpdate& update)
{
    std::vector<FeedMessage> messages;
    if (update.cleared) {
        m_rows.clear();
        messages.push_back({FeedClearMessage(), 0});
    }
    if (update.replaced) {
        const std::vector<FeedRow>& all = *update.replaced;
        // Only the newest rows can be shown: a page keeps at most kMaxRows.
        const std::size_t first = all.size() > kMaxRows ? all.size() - kMaxRows : 0;
        // With 600 replaced rows, first is 100 and rows 100 to 599 are kept. The mirror and the
        // replace message then hold the same 500.
        std::vector<FeedRow> kept(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
        m_rows.assign(kept.begin(), kept.end());
        messages.push_back({FeedReplaceMessage(kept), kept.size()});
    }
    for (const FeedRow& row : update.added)
        Append(row);
    for (const auto& grown : update.grown) {
        // Merged repeats count into recent rows: look from the newest back.
        const std::uint64_t id = grown.first;
        const auto found =
            std::find_if(m_rows.rbegin(), m_rows.rend(), [id](const FeedRow& row) { return row.id == id; });
        // An id already pushed out by the bound is skipped here, but the batch below still lists
        // it for the pages.
        if (found != m_rows.rend())
            found->count = grown.second;
    }
    if (!update.added.empty() || !update.grown.empty())
        messages.push_back({FeedBatchMessage(update.added, update.grown), update.added.size()});
    if (update.look) {
        m_look = *update.look;
        messages.push_back({FeedLookMessage(m_look), 0});
    }
    // Any message means the mirror changed, so the cached hello start is stale.
    if (!messages.empty())
        m_helloStart.clear();
    return messages;
}

std::string FeedMirror::HelloMessage(std::uint64_t dropped)
{
    if (m_helloStart.empty()) {
        m_helloStart = FeedHelloStart(m_look);
        // The row count is clamped to 1..FeedLook::kMaxRows. With look.rows 50 and 500 rows held,
        // first is 450 and the newest 50 rows go out.
        const auto shown = static_cast<std::size_t>(std::clamp(m_look.rows, 1, FeedLook::kMaxRows));
        const std::size_t first = m_rows.size() > shown ? m_rows.size() - shown : 0;
        AppendFeedRows(m_helloStart, m_rows.begin() + static_cast<std::ptrdiff_t>(first), m_rows.end());
    }
    std::string message = m_helloStart;
    AppendFeedHelloEnd(message, dropped);
    return message;
}

}  // namespace zandrel
