// The lock key through the desktop's GlobalShortcuts portal, against a portal of the test's own on a
// private bus: what the desktop is asked for, and what its answers and signals do.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

#include "platform/portal/GlobalShortcutPortal.h"
#include "support/PrivateBus.h"

namespace zandrel {
namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
// Session handle the fake returns from every CreateSession; only Activated signals that name this
// handle are expected to count as the client's own.
constexpr char kSessionPath[] = "/org/freedesktop/portal/desktop/session/test/s1";

// The portal's side: records what it is asked and answers as told.
class FakePortal : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    uint bindAnswer = 0;  // 0 yes, 1 the user declined
    // Member names of the GlobalShortcuts calls in arrival order, so a test can check both the
    // sequence and how often a call came.
    QStringList calls;
    QString boundId;
    QString boundTrigger;
    // Overwritten by each handled call; Activate sends to it, so it needs at least one call first.
    QString client;  // the client's unique name

    QString introspect(const QString&) const override { return {}; }
    // Any other interface is reported as not handled. Each call gets its reply and then a Response
    // signal at once, so the client's wait for the answer ends without any step from a user.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.portal.GlobalShortcuts"))
            return false;
        calls << message.member();
        client = message.service();
        const QList<QVariant> arguments = message.arguments();
        // The options dictionary is the last argument of both CreateSession and BindShortcuts; its
        // handle_token names the request.
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.constLast());
        QString sender = message.service();
        // The request path follows the portal's rule: the caller's unique name without the leading
        // colon, with dots turned to underscores, so ':1.42' with token 't' gives
        // '/org/freedesktop/portal/desktop/request/1_42/t'.
        sender.remove(0, 1).replace(u'.', u'_');
        const QString request =
            QStringLiteral("%1/request/%2/%3")
                .arg(QLatin1String(kPortalPath), sender, options.value(QStringLiteral("handle_token")).toString());
        // The method reply carries the request path and goes out before the Response signal on
        // that path.
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        // CreateSession always answers 0; only BindShortcuts answers with bindAnswer, so a decline
        // falls on the bind and not on the session.
        uint answer = 0;
        if (message.member() == QLatin1String("CreateSession")) {
            results.insert(QStringLiteral("session_handle"), QString::fromLatin1(kSessionPath));
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            // The second argument is the array of (id, properties) structures; when there are
            // several, the last one's id and preferred_trigger are kept.
            const QDBusArgument shortcuts = arguments[1].value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                boundId = id;
                boundTrigger = properties.value(QStringLiteral("preferred_trigger")).toString();
            }
            shortcuts.endArray();
            answer = bindAnswer;
        }
        // Sent only to the caller's unique name, on the request path, with the response code and
        // the results map as its body.
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            message.service(), request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << answer << results;
        m_bus.send(response);
        return true;
    }
    void Activate(const QString& session, const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            client, QString::fromLatin1(kPortalPath), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
            QStringLiteral("Activated"));
        // Body of Activated: session handle, shortcut id, a timestamp of 1 and empty options; the
        // caller chooses the session, so activations from a foreign session can be faked.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
};

class ShortcutPortal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.Address().isEmpty()) << "no dbus-daemon";
        // Two separately named connections get two unique names on the bus, so the client and the
        // portal are different peers, and targeted signals reach only the client.
        m_portalBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("portal")));
        m_clientBus =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("client")));
        ASSERT_TRUE(m_portalBus->isConnected() && m_clientBus->isConnected());
    }
    void TearDown() override
    {
        // The handles are dropped before the named connections are closed, so the next test's
        // connectToBus with the same names opens fresh connections.
        m_portalBus.reset();
        m_clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
    void OfferPortal()
    {
        // Needs m_portal emplaced first, since the registered object is the one it holds; the
        // well-known name is where the client's calls go.
        ASSERT_TRUE(m_portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(m_portalBus->registerVirtualObject(QString::fromLatin1(kPortalPath), &*m_portal));
    }

    test::PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
    std::optional<FakePortal> m_portal;
};

TEST(ShortcutPortalTrigger, TheKeyAsTheShortcutSpecificationWritesIt)
{
    // Qt's key names become the portal's: modifiers as CTRL, ALT, SHIFT and LOGO, a letter or
    // Space in lower case, F9 as written; a key with no name there, such as Home, and an empty
    // sequence both give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl+Alt+L", "CTRL+ALT+l"},
        {"Ctrl+Shift+F9", "CTRL+SHIFT+F9"},
        {"Meta+1", "LOGO+1"},
        {"Alt+Space", "ALT+space"},
        {"Ctrl+Home", ""},
        {"", ""},
    };
    for (const auto& [key, trigger] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(
            CGlobalShortcutPortal::TriggerText(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText)),
            QString::fromLatin1(trigger));
    }
}

TEST_F(ShortcutPortal, TheKeyIsBoundInASessionAndOnlyItsActivationsToggle)
{
    m_portal.emplace(*m_portalBus);
    OfferPortal();
    CGlobalShortcutPortal portal(*m_clientBus);
    QSignalSpy bound(&portal, &CGlobalShortcutPortal::bound);
    QSignalSpy activated(&portal, &CGlobalShortcutPortal::activated);
    portal.Bind(QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    ASSERT_TRUE(bound.wait(5000));
    EXPECT_TRUE(portal.IsBound());
    EXPECT_EQ(m_portal->calls, (QStringList{QStringLiteral("CreateSession"), QStringLiteral("BindShortcuts")}));
    EXPECT_EQ(m_portal->boundId, QStringLiteral("toggle-lock"));
    EXPECT_EQ(m_portal->boundTrigger, QStringLiteral("CTRL+ALT+l"));

    // Another session's shortcut and another shortcut of ours are not the lock; ours is, each time.
    m_portal->Activate(QStringLiteral("/org/freedesktop/portal/desktop/session/test/other"),
                       QStringLiteral("toggle-lock"));
    m_portal->Activate(QString::fromLatin1(kSessionPath), QStringLiteral("something-else"));
    m_portal->Activate(QString::fromLatin1(kSessionPath), QStringLiteral("toggle-lock"));
    m_portal->Activate(QString::fromLatin1(kSessionPath), QStringLiteral("toggle-lock"));
    // Once the two expected activations are in, a further 100 ms lets any wrongly accepted one
    // arrive before the count is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() >= 2; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(activated.count(), 2);

    // A new key goes to the same session.
    portal.Bind(QKeySequence(QStringLiteral("Ctrl+Shift+F9")));
    ASSERT_TRUE(bound.wait(5000));
    // Still one CreateSession: the second Bind reuses the session that the first one created.
    EXPECT_EQ(m_portal->calls.count(QStringLiteral("CreateSession")), 1);
    EXPECT_EQ(m_portal->boundTrigger, QStringLiteral("CTRL+SHIFT+F9"));
}

TEST_F(ShortcutPortal, ADeclineIsAFailureAndNoPortalIsNothingToTell)
{
    m_portal.emplace(*m_portalBus);
    // Only the BindShortcuts Response carries 1, so the session is made and the bind is declined.
    m_portal->bindAnswer = 1;
    OfferPortal();
    CGlobalShortcutPortal declined(*m_clientBus);
    QSignalSpy failed(&declined, &CGlobalShortcutPortal::failed);
    declined.Bind(QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("the user declined"));
    EXPECT_FALSE(declined.IsBound());

    // With the name gone, calls to the portal have no owner; this is expected to be reported as
    // unavailable, not as a failure.
    m_portalBus->unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    CGlobalShortcutPortal absent(*m_clientBus);
    QSignalSpy unavailable(&absent, &CGlobalShortcutPortal::unavailable);
    QSignalSpy absentFailed(&absent, &CGlobalShortcutPortal::failed);
    absent.Bind(QKeySequence(QStringLiteral("Ctrl+Alt+L")));
    ASSERT_TRUE(unavailable.wait(5000));
    EXPECT_EQ(absentFailed.count(), 0);
    EXPECT_FALSE(absent.IsBound());

    // A key the portal has no name for is refused before any call.
    CGlobalShortcutPortal unnamed(*m_clientBus);
    QSignalSpy unnamedFailed(&unnamed, &CGlobalShortcutPortal::failed);
    unnamed.Bind(QKeySequence(QStringLiteral("Ctrl+Home")));
    // Checked with no wait: the refusal is emitted inside Bind itself.
    EXPECT_EQ(unnamedFailed.count(), 1);
}

}  // namespace
}  // namespace zandrel
