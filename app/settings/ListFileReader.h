#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

#include "app/settings/ListFileText.h"
#include "base/PostedResult.h"

namespace zandrel {

// Reads the list files of the settings box's imports, each on a thread of its own, so that the box
// answers whatever the path names: a big file, a slow disk, a network folder that hangs. A read that
// takes longer than the timeout is given up (`done` tells it as TimedOut) and what it reads later is
// dropped; so is what a read superseded by a newer one reads, and what any read brings once the
// reader is gone.
// Threads: construction, Read, IsReading and `done` on the UI thread (the thread that made it); each
// read on a thread of its own, left to end alone (it touches nothing of this object).
class CListFileReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;
    using ReadFunction = std::function<ListFileRead(const QString& path)>;

    // `read` is ReadListFile's work, done on the read's thread.
    CListFileReader(ReadFunction read, std::function<void(const ListFileRead&)> done, QObject* parent = nullptr);
    CListFileReader(const CListFileReader&) = delete;
    CListFileReader& operator=(const CListFileReader&) = delete;

    // Reads `path`, superseding a read under way.
    void Read(const QString& path);
    bool IsReading() const { return m_timeout.isActive(); }
    // For tests: what a read does (on the read's thread), and how long it may take.
    void SetReadFunction(ReadFunction read) { m_read = std::move(read); }
    void SetTimeout(int ms) { m_timeout.setInterval(ms); }

private:
    void Land(std::uint64_t number, const ListFileRead& read);

    ReadFunction m_read;
    std::function<void(const ListFileRead&)> m_done;
    CPostedResult<ListFileRead> m_results;
    QTimer m_timeout;
    std::uint64_t m_nRead = 0;  // the number of the last read asked for
};

}  // namespace zandrel
