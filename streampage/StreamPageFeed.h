#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <QObject>
#include <QTimer>

#include "room/LineStore.h"
#include "room/RoomModel.h"
#include "streampage/StreamFeed.h"

namespace zandrel {

// The stream page's view of the room: it follows the room's model and hands the page's server what
// changed, at most once per display frame, so that a flood reaches the pages in a few batches a
// frame instead of a message per line. The rows are the lines the overlay holds (blocked lines are
// never among them), each row's id the line's serial in the store; merged counts as they grow;
// a clear; all the rows again when new rules replace them; and the look.
// UI thread only; `publish` is called on it.
class CStreamPageFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    CStreamPageFeed(CRoomModel& room, std::function<void(FeedUpdate)> publish, QObject* parent = nullptr);

    // Whether a server serves the page: only then does the feed follow the room (converting every
    // line for nobody would cost the UI thread in every flood). Turned on, it hands over every row
    // the room holds and the look, as the next frame's whole content: the server's pages know
    // nothing yet.
    void SetActive(bool active);
    bool Active() const { return m_bActive; }
    // The page's look, sent with the next frame (kept for the next SetActive(true) meanwhile).
    void SetLook(const FeedLook& look);
    // For tests: hands what waits over now instead of at the frame.
    void FlushNow() { Flush(); }

    static FeedRow RowOf(const ShownLine& line, std::uint64_t id);

private:
    void OnLinesStored(const StoredLines& stored);
    void OnCleared();
    void OnStoreReplaced();
    // The stored rows from `serial` on (from the oldest stored, if that is later), converted.
    std::vector<FeedRow> RowsFrom(std::uint64_t serial) const;
    void Schedule();
    void Flush();

    CRoomModel& m_room;
    std::function<void(FeedUpdate)> m_publish;
    FeedLook m_look;
    // What the next frame hands over besides the rows: a clear, the look. The rows are taken from
    // the store at the frame: every row again (m_bReplace), or those from m_nextSerial on, the
    // first that no update has carried yet, with the counts that grew of rows handed over before.
    FeedUpdate m_pending;
    std::uint64_t m_nextSerial = 0;
    std::set<std::uint64_t> m_grown;
    bool m_bReplace = false;
    bool m_bPending = false;
    bool m_bActive = false;
    QTimer m_frame;
};

}  // namespace zandrel
