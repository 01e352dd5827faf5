#include "app/settings/ListFileReader.h"

#include <thread>

#include "base/WindowMessage.h"

namespace zandrel {

CListFileReader::CListFileReader(ReadFunction read, std::function<void(const ListFileRead&)> done, QObject* parent)
    : QObject(parent), m_read(std::move(read)), m_done(std::move(done)),
      m_results([this](std::uint64_t number, ListFileRead result) { Land(number, result); })
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        ++m_nRead;  // what the read brings later is dropped
        ListFileRead timedOut;
        timedOut.problem = ListFileRead::Problem::TimedOut;
        m_done(timedOut);
    });
}

void CListFileReader::Read(const QString& path)
{
    ZANDREL_ASSERT_UI_THREAD();
    const std::uint64_t number = ++m_nRead;
    m_timeout.start();
    // Detached: a read that hangs in the file system must hold neither the box nor the program's end.
    // What it reads waits in the mailbox, which it holds: it never touches this object.
    std::thread([results = m_results.MakeSender(), read = m_read, path, number] {
        results.Post(number, read(path));
    }).detach();
}

void CListFileReader::Land(std::uint64_t number, const ListFileRead& read)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (number != m_nRead)
        return;  // superseded, or given up
    m_timeout.stop();
    m_done(read);
}

}  // namespace zandrel
