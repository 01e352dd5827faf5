/*
 * Drives the stream page from the UI thread: Apply stores the settings, sends their look to the
 * feed, rereads the stylesheet when its path changes, and then serves on the chosen port or stops.
 * The stylesheet is read on a detached thread, and its result comes back through m_cssReads to
 * CssRead, which keeps only the newest read. Serve and SetProblem track the port and the problem
 * texts, and emit stateChanged when they change.
 */
#include "app/StreamPageControl.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <QFile>

#include "base/LogText.h"
#include "room/RoomModel.h"

namespace zandrel {

CStreamPageControl::CStreamPageControl(CRoomModel& room, QObject* parent)
    : QObject(parent), m_feed(room, [this](FeedUpdate update) { m_server.Publish(std::move(update)); }),
      m_cssReads([this](std::uint64_t number, const SmallFile& file) { CssRead(number, file); }),
      m_cssVersion(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count()))
{}

// The server's thread ends within its bound. The feed, destroyed after this, hands it nothing
// meanwhile: it publishes on this thread only.
CStreamPageControl::~CStreamPageControl() { m_server.Stop(); }

FeedLook CStreamPageControl::LookOf(const StreamPageSettings& settings)
{
    FeedLook look;
    look.style = static_cast<FeedLook::Style>(settings.style);
    look.fontSize = settings.fontSize;
    look.rows = settings.rows;
    look.fadeSeconds = settings.fadeSeconds;
    look.giftsAndHighlightsOnly = settings.giftsAndHighlightsOnly;
    look.showOwn = settings.showOwn;
    return look;
}

void CStreamPageControl::Apply(const StreamPageSettings& settings)
{
    ZANDREL_ASSERT_UI_THREAD();
    m_settings = settings;
    SendLook();
    if (settings.customCss != m_cssPath)
        ReadCss(settings.customCss);
    // The command line's port wins even when it is 0 (off). Without it, disabled settings give
    // port 0, which Serve takes as stop.
    Serve(m_portOverride ? *m_portOverride : (settings.enabled ? settings.port : 0));
}

void CStreamPageControl::SetPortOverride(std::optional<int> port)
{
    ZANDREL_ASSERT_UI_THREAD();
    m_portOverride = port;
    Apply(m_settings);
}

QString CStreamPageControl::Address() const
{
    return m_servedPort ? QStringLiteral("http://127.0.0.1:%1/").arg(m_servedPort) : QString();
}

void CStreamPageControl::Serve(int port)
{
    if (port == m_servedPort)
        return;  // served there already, or off and asked to stay off
    if (port == 0) {
        m_feed.SetActive(false);
        m_server.Stop();
        m_servedPort = 0;
        m_failedPort = 0;
        SetProblem(m_serveProblem, QString());
        emit stateChanged();
        return;
    }
    if (port == m_failedPort)
        return;  // told already; a change of port or a restart tries again
    const StreamPageServer::StartResult result = m_server.Start(static_cast<std::uint16_t>(port));
    if (result == StreamPageServer::StartResult::Listening) {
        m_servedPort = port;
        m_failedPort = 0;
        m_feed.SetActive(true);  // a server that starts knows nothing of the room yet
        SetProblem(m_serveProblem, QString());
    } else {
        m_feed.SetActive(false);
        m_servedPort = 0;
        // Remembered so that a later Apply with the same port neither retries nor logs the same
        // refusal again. Port 0 or a start that listens clears it.
        m_failedPort = port;
        const bool taken = result == StreamPageServer::StartResult::PortInUse;
        std::fprintf(stderr, "zandrel: the stream page cannot be served on port %d%s\n", port,
                     taken ? ": another program holds it" : "");
        SetProblem(m_serveProblem, (taken ? kPortTakenText : kNotServedText).arg(port));
    }
    emit stateChanged();
}

void CStreamPageControl::ReadCss(const QString& path)
{
    m_cssPath = path;
    // Each read gets a new number. CssRead uses a result only while its number still matches, so a
    // slow read of an earlier file is dropped.
    const std::uint64_t number = ++m_nCssRead;
    if (path.isEmpty()) {
        // Handled at once with a default SmallFile, through the same CssRead as a thread's result.
        CssRead(number, SmallFile());
        return;
    }
    // Detached: a file on a folder that hangs must hold neither the UI nor the program's end.
    std::thread([results = m_cssReads.MakeSender(), file = QFile::encodeName(path).toStdString(), number] {
        results.Post(number, ReadSmallFile(file, kMaxCssBytes));
    }).detach();
}

void CStreamPageControl::CssRead(std::uint64_t number, const SmallFile& file)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (number != m_nCssRead)
        return;  // another file was chosen since
    if (file.problem != SmallFile::Problem::None) {
        std::fprintf(stderr, "zandrel: the stream page's stylesheet %s cannot be read\n",
                     LogTextFromUtf8(m_cssPath.toStdString()).c_str());
        SetProblem(m_cssProblem, kCssUnreadableText.arg(m_cssPath));
        // An unreadable file leaves the server with no custom stylesheet rather than the previous
        // one.
        m_server.SetCustomCss(std::string());
    } else {
        SetProblem(m_cssProblem, QString());
        m_server.SetCustomCss(file.bytes);
    }
    // Bumped on either outcome, so pages fetch again even when the stylesheet was only removed or
    // failed.
    ++m_cssVersion;
    SendLook();
}

void CStreamPageControl::SendLook()
{
    FeedLook look = LookOf(m_settings);
    look.cssVersion = m_cssVersion;
    m_feed.SetLook(look);
}

void CStreamPageControl::SetProblem(QString& which, const QString& problem)
{
    // Emits only on a real change, so setting the same problem twice does not emit stateChanged
    // again.
    if (problem == which)
        return;
    which = problem;
    emit stateChanged();
}

}  // namespace zandrel
