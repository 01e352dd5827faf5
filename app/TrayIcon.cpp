/*
 * Builds the tray menu once, each entry calling the owner's Actions, and relabels the toggling
 * entries from those callbacks each time the menu is about to show. A left click shows or hides
 * the main window through the same callbacks, and balloons go to the test hook when one is set.
 */
#include "app/TrayIcon.h"

#include <QApplication>

namespace zandrel {

CTrayIcon::CTrayIcon(Actions actions, QObject* parent) : QObject(parent), m_actions(std::move(actions))
{
    m_menu.addAction(kShowMainWindowText, this, [this] {
        if (m_actions.showMainWindow)
            m_actions.showMainWindow();
    });
    // The click asks for the session state again when it fires, so it acts on the current state
    // even if the label is stale.
    m_session = m_menu.addAction(kConnectText, this, [this] {
        const bool active = m_actions.isSessionActive && m_actions.isSessionActive();
        const auto& act = active ? m_actions.disconnect : m_actions.connectRoom;
        if (act)
            act();
    });
    m_menu.addSeparator();
    // toggleLock, toggleOverlay, settings and quit are called without a check, as are isLocked and
    // isOverlayShown in UpdateTexts, so all six must be set.
    m_lock = m_menu.addAction(kLockText, this, [this] { m_actions.toggleLock(); });
    m_overlay = m_menu.addAction(kShowText, this, [this] { m_actions.toggleOverlay(); });
    m_speech = m_menu.addAction(kPauseSpeechText, this, [this] {
        if (m_actions.toggleSpeech)
            m_actions.toggleSpeech();
    });
    m_menu.addAction(kOpenLogFolderText, this, [this] {
        if (m_actions.openLogFolder)
            m_actions.openLogFolder();
    });
    m_menu.addAction(kSettingsText, this, [this] { m_actions.settings(); });
    m_menu.addSeparator();
    m_menu.addAction(kQuitText, this, [this] { m_actions.quit(); });
    // Texts are refreshed on each opening, so the menu needs no signal from the program's state.
    connect(&m_menu, &QMenu::aboutToShow, this, &CTrayIcon::UpdateTexts);
    UpdateTexts();
    m_icon.setIcon(QApplication::windowIcon());
    m_icon.setToolTip(QStringLiteral("Zandrel"));
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &CTrayIcon::OnActivated);
    // Without a tray the icon stays hidden, and ShowMessage drops messages unless a hook is set.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon.show();
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Any other reason, such as a double click, does nothing, and so does a click when
    // isMainWindowShown is unset.
    if (reason != QSystemTrayIcon::Trigger || !m_actions.isMainWindowShown)
        return;
    const auto& act = m_actions.isMainWindowShown() ? m_actions.hideMainWindow : m_actions.showMainWindow;
    if (act)
        act();
}

void CTrayIcon::ShowMessage(const QString& title, const QString& text)
{
    if (m_messageHook)
        m_messageHook(title, text);
    else if (m_icon.isVisible())
        m_icon.showMessage(title, text, QSystemTrayIcon::Warning);
}

void CTrayIcon::UpdateTexts()
{
    m_session->setText(m_actions.isSessionActive && m_actions.isSessionActive() ? kDisconnectText : kConnectText);
    m_lock->setText(m_actions.isLocked() ? kUnlockText : kLockText);
    m_overlay->setText(m_actions.isOverlayShown() ? kHideText : kShowText);
    const bool speechReady = m_actions.isSpeechReady && m_actions.isSpeechReady();
    m_speech->setEnabled(speechReady);
    m_speech->setText(speechReady && m_actions.isSpeechPaused && m_actions.isSpeechPaused() ? kResumeSpeechText
                                                                                            : kPauseSpeechText);
}

}  // namespace zandrel
