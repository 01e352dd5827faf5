#include "app/settings/ListFileReader.h"

#include <mutex>
#include <thread>

#include <QMetaObject>

#include "base/WindowMessage.h"

namespace zandrel {

// What the UI thread and the reads share; each read holds it too, so that one that ends after the
// reader is gone touches no freed memory.
struct CListFileReader::Shared {
    std::mutex mutex;
    // Where results go; null once the reader is going away. Results are posted only under the
    // mutex, and the destructor clears it under the mutex, so none is posted after that; one posted
    // before is dropped by Qt with the object.
    CListFileReader* receiver = nullptr;
};

CListFileReader::CListFileReader(ReadFunction read, std::function<void(const ListFileRead&)> done, QObject* parent)
    : QObject(parent), m_read(std::move(read)), m_done(std::move(done)), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        ++m_nRead;  // what the read brings later is dropped
        ListFileRead timedOut;
        timedOut.problem = ListFileRead::Problem::TimedOut;
        m_done(timedOut);
    });
}

CListFileReader::~CListFileReader()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

void CListFileReader::Read(const QString& path)
{
    ZANDREL_ASSERT_UI_THREAD();
    const std::uint64_t number = ++m_nRead;
    m_timeout.start();
    // Detached: a read that hangs in the file system must hold neither the box nor the program's end.
    std::thread([shared = m_shared, read = m_read, path, number] {
        const ListFileRead result = read(path);
        std::lock_guard lock(shared->mutex);
        if (CListFileReader* receiver = shared->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver, number, result] { receiver->Land(number, result); }, Qt::QueuedConnection);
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
