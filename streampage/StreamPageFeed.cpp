#include "streampage/StreamPageFeed.h"

#include <algorithm>

#include <QString>

#include "base/WindowMessage.h"

namespace zandrel {
namespace {

std::string utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

FeedRow::Kind kindOf(const ShownLine& line)
{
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
    if (!m_bActive)
        return;
    m_pending.look = look;
    Schedule();
}

void CStreamPageFeed::SetActive(bool active)
{
    ZANDREL_ASSERT_UI_THREAD();
    m_bActive = active;
    if (!active) {
        m_frame.stop();
        m_pending = FeedUpdate();
        m_grown.clear();
        m_bPending = false;
        return;
    }
    ReplaceAll();
    m_pending.look = m_look;
    Schedule();
}

void CStreamPageFeed::OnLinesStored(const StoredLines& stored)
{
    if (!m_bActive)
        return;
    const CLineStore& store = m_room.Store();
    const auto& lines = store.Lines();
    const std::size_t added = std::min(stored.added, lines.size());
    for (std::size_t i = lines.size() - added; i < lines.size(); ++i)
        m_pending.added.push_back(RowOf(lines[i], store.FirstSerial() + i));
    for (const std::uint64_t serial : stored.grown) {
        if (serial < store.FirstSerial() || serial >= store.NextSerial())
            continue;  // trimmed since: the page's own cap took it long ago
        const int count = lines[store.IndexOf(serial)].count;
        const std::uint64_t firstWaiting = m_pending.added.empty() ? store.NextSerial() : m_pending.added.front().id;
        if (serial >= firstWaiting)
            m_pending.added[static_cast<std::size_t>(serial - firstWaiting)].count = count;
        else
            m_grown[serial] = count;
    }
    Schedule();
}

void CStreamPageFeed::OnCleared()
{
    if (!m_bActive)
        return;
    m_pending.cleared = true;
    m_pending.replaced.reset();
    m_pending.added.clear();
    m_grown.clear();
    Schedule();
}

void CStreamPageFeed::OnStoreReplaced()
{
    if (!m_bActive)
        return;
    ReplaceAll();
    Schedule();
}

void CStreamPageFeed::ReplaceAll()
{
    const CLineStore& store = m_room.Store();
    std::vector<FeedRow> rows;
    rows.reserve(store.Lines().size());
    for (std::size_t i = 0; i < store.Lines().size(); ++i)
        rows.push_back(RowOf(store.Lines()[i], store.FirstSerial() + i));
    m_pending.replaced = std::move(rows);
    m_pending.added.clear();
    m_grown.clear();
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
    m_frame.stop();
    if (!m_bPending)
        return;
    for (const auto& [id, count] : m_grown)
        m_pending.grown.emplace_back(id, count);
    m_grown.clear();
    FeedUpdate update = std::move(m_pending);
    m_pending = FeedUpdate();
    m_bPending = false;
    if (m_publish)
        m_publish(std::move(update));
}

}  // namespace zandrel
