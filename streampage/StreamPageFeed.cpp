/*
 * Turns the room model's stored lines into feed rows and hands them to the publish callback in
 * batches, at most once per frame timer run. The room's signals only record what changed: new
 * lines from m_nextSerial on, counts that grew on rows already handed over, a clear, or a full
 * replace. Each signal also starts the single-shot timer. Flush then reads the store once and
 * builds one FeedUpdate. While inactive nothing is tracked, and activating hands over every stored
 * row as a replace.
 */
#include "streampage/StreamPageFeed.h"

#include <algorithm>

#include <QString>

#include "base/WindowMessage.h"

namespace zandrel {
namespace {

// Converts through QString, so the UTF-16 text comes out as UTF-8 bytes.
std::string utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

FeedRow::Kind kindOf(const ShownLine& line)
{
    // The separator flag wins over the line's kind; Chat, and any value outside the listed cases,
    // becomes a chat row.
    if (line.separator)
        return FeedRow::Kind::Separator;
    switch (line.kind) {
    case LineKind::Gift:
        return FeedRow::Kind::Gift;
    case LineKind::Own:
        return FeedRow::Kind::Self;
    case LineKind::Chat:
        break;
    }
    return FeedRow::Kind::Chat;
}

}  // namespace

CStreamPageFeed::CStreamPageFeed(CRoomModel& room, std::function<void(FeedUpdate)> publish, QObject* parent)
    : QObject(parent), m_room(room), m_publish(std::move(publish))
{
    // Single-shot and started only when idle, so a burst of signals within 16 ms ends in one
    // Flush.
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &CStreamPageFeed::Flush);
    connect(&room, &CRoomModel::linesStored, this, &CStreamPageFeed::OnLinesStored);
    connect(&room, &CRoomModel::cleared, this, &CStreamPageFeed::OnCleared);
    connect(&room, &CRoomModel::storeReplaced, this, &CStreamPageFeed::OnStoreReplaced);
}

FeedRow CStreamPageFeed::RowOf(const ShownLine& line, std::uint64_t id)
{
    FeedRow row;
    row.id = id;
    row.kind = kindOf(line);
    row.name = utf8(line.name);
    row.text = utf8(line.text);
    row.time = utf8(line.time);
    // Trailing line breaks are stripped, so "12:04\r\n" becomes "12:04".
    while (!row.time.empty() && (row.time.back() == '\n' || row.time.back() == '\r'))
        row.time.pop_back();
    row.highlight = line.highlighted;
    row.count = line.count;
    return row;
}

void CStreamPageFeed::SetLook(const FeedLook& look)
{
    ZANDREL_ASSERT_UI_THREAD();
    m_look = look;
    // While inactive the look is only kept; SetActive(true) sends it.
    if (!m_bActive)
        return;
    m_pending.look = look;
    Schedule();
}

void CStreamPageFeed::SetActive(bool active)
{
    ZANDREL_ASSERT_UI_THREAD();
    m_bActive = active;
    // Pending content is dropped on either switch; turning on resends every row as a replace, so
    // nothing is lost.
    m_pending = FeedUpdate();
    m_grown.clear();
    if (!active) {
        m_frame.stop();
        m_bPending = false;
        m_bReplace = false;
        return;
    }
    m_bReplace = true;
    m_pending.look = m_look;
    Schedule();
}

// Lines are only counted here; they are converted at the frame, and only those the store still
// holds then, so that a flood's lines that a later batch of the same frame trimmed away cost nothing.
void CStreamPageFeed::OnLinesStored(const StoredLines& stored)
{
    if (!m_bActive)
        return;
    for (const std::uint64_t serial : stored.grown) {
        // Serials from m_nextSerial on go out whole as added rows with their current counts, so
        // only rows already handed over need tracking.
        if (serial < m_nextSerial)
            m_grown.insert(serial);  // handed over already: its count goes as a count
    }
    Schedule();
}

void CStreamPageFeed::OnCleared()
{
    if (!m_bActive)
        return;
    m_pending.cleared = true;
    // After a clear only lines stored later go out, as added rows; a pending replace is dropped.
    m_bReplace = false;
    m_grown.clear();
    m_nextSerial = m_room.Store().NextSerial();
    Schedule();
}

void CStreamPageFeed::OnStoreReplaced()
{
    if (!m_bActive)
        return;
    m_bReplace = true;
    // A replace resends every row with its count, so tracked counts are redundant.
    m_grown.clear();
    Schedule();
}

std::vector<FeedRow> CStreamPageFeed::RowsFrom(std::uint64_t serial) const
{
    const CLineStore& store = m_room.Store();
    std::vector<FeedRow> rows;
    // A serial older than the store's oldest starts at the oldest instead. Row ids are rebuilt as
    // FirstSerial plus the index: with FirstSerial 100, a request for serial 90 starts at 100, and
    // the third stored line gets id 102.
    const std::size_t first = store.IndexOf(std::max(serial, store.FirstSerial()));
    // The min keeps the reserved size from wrapping when `first` lies past the end.
    rows.reserve(store.Lines().size() - std::min(first, store.Lines().size()));
    for (std::size_t i = first; i < store.Lines().size(); ++i)
        rows.push_back(RowOf(store.Lines()[i], store.FirstSerial() + i));
    return rows;
}

void CStreamPageFeed::Schedule()
{
    m_bPending = true;
    if (!m_frame.isActive())
        m_frame.start();
}

void CStreamPageFeed::Flush()
{
    ZANDREL_ASSERT_UI_THREAD();
    // Stopped because FlushNow calls this directly, so the timer does not fire again for content
    // already sent.
    m_frame.stop();
    if (!m_bPending)
        return;
    const CLineStore& store = m_room.Store();
    if (m_bReplace) {
        m_pending.replaced = RowsFrom(store.FirstSerial());
    } else {
        m_pending.added = RowsFrom(m_nextSerial);
        // Counts of rows handed over before that are still stored (the page's cap took the others).
        const std::uint64_t firstAdded = std::max(m_nextSerial, store.FirstSerial());
        for (const std::uint64_t serial : m_grown) {
            if (serial >= store.FirstSerial() && serial < firstAdded)
                m_pending.grown.emplace_back(serial, store.Lines()[store.IndexOf(serial)].count);
        }
    }
    // Everything the store holds now counts as handed over.
    m_nextSerial = store.NextSerial();
    m_bReplace = false;
    m_grown.clear();
    FeedUpdate update = std::move(m_pending);
    m_pending = FeedUpdate();
    m_bPending = false;
    // Without a callback the update is dropped, but the state still advances.
    if (m_publish)
        m_publish(std::move(update));
}

}  // namespace zandrel
