#pragma once

#include <cstdint>
#include <optional>

#include <QObject>
#include <QString>

#include "app/settings/AppSettings.h"
#include "base/PostedResult.h"
#include "base/SmallFile.h"
#include "streampage/StreamPageFeed.h"
#include "streampage/StreamPageServer.h"

namespace zandrel {

class CRoomModel;

// The chat page for the stream as the program runs it: the page's server on 127.0.0.1, fed from
// the room's model, with the look and the streamer's stylesheet of the settings. A port that
// another program holds is told (Problem) and everything else goes on. UI thread; the server runs
// on a thread of its own, and the stylesheet is read on a thread of its own.
class CStreamPageControl : public QObject {
    Q_OBJECT
public:
    static inline const QString kPortTakenText = QStringLiteral("直播画面的端口 %1 已被其他程序占用");
    static inline const QString kNotServedText = QStringLiteral("直播画面无法在端口 %1 上启动");
    static inline const QString kCssUnreadableText = QStringLiteral("直播画面的样式文件无法读取：%1");
    static constexpr std::size_t kMaxCssBytes = StreamPageServer::kMaxCustomCssBytes;

    explicit CStreamPageControl(CRoomModel& room, QObject* parent = nullptr);
    ~CStreamPageControl() override;

    // Serves the page, or stops, as `settings` ask, unless the command line chose.
    void Apply(const StreamPageSettings& settings);
    // --stream-page-port N: on at port N for this run (0: off), whatever the settings say.
    void SetPortOverride(std::optional<int> port);
    // The page's address while it is served ("http://127.0.0.1:N/"), else empty.
    QString Address() const;
    // What keeps the page from being served as asked, or its stylesheet from being read; empty
    // when nothing does.
    QString Problem() const { return m_serveProblem.isEmpty() ? m_cssProblem : m_serveProblem; }
    StreamPageServer& Server() { return m_server; }
    // The look a page gets from `settings`.
    static FeedLook LookOf(const StreamPageSettings& settings);

signals:
    // Address() or Problem() changed.
    void stateChanged();

private:
    void Serve(int port);
    void ReadCss(const QString& path);
    void CssRead(std::uint64_t number, const SmallFile& file);
    void SetProblem(QString& which, const QString& problem);
    // The settings' look with the stylesheet's version, for the next frame.
    void SendLook();

    StreamPageServer m_server;
    CStreamPageFeed m_feed;
    CPostedResult<SmallFile> m_cssReads;
    StreamPageSettings m_settings;
    std::optional<int> m_portOverride;
    int m_servedPort = 0;          // 0: not served
    int m_failedPort = 0;          // the port last refused, told once
    QString m_serveProblem;        // the port is taken, or the server cannot start
    QString m_cssProblem;          // the stylesheet cannot be read
    QString m_cssPath;             // the stylesheet asked for
    std::uint64_t m_nCssRead = 0;  // the read of it awaited
    // Changes with every stylesheet, and differs from run to run: a page that outlived a restart
    // fetches the new one.
    std::uint64_t m_cssVersion;
};

}  // namespace zandrel
