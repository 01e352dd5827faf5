#include "app/SettingsController.h"

#include <cstdio>

#include "app/RoomFeatures.h"
#include "app/StreamPageControl.h"
#include "app/settings/SettingsDlg.h"
#include "base/LogText.h"
#include "overlay/BubbleDlg.h"
#include "room/RoomModel.h"

namespace zandrel {

CSettingsController::CSettingsController(CRoomModel& room, CRoomFeatures& features, CBubbleDlg& overlay,
                                         CStreamPageControl& streamPage)
    : m_room(room), m_features(features), m_overlay(overlay), m_streamPage(streamPage)
{
    connect(&m_streamPage, &CStreamPageControl::stateChanged, this, [this] {
        if (m_box)
            m_box->Broadcast().SetServeState(m_streamPage.Address(), m_streamPage.Problem());
    });
    // The rules are compiled off the UI thread: the box learns their problems when they come into
    // force, and standard error when one of the streamer's expressions is turned off in the room.
    connect(&m_room, &CRoomModel::rulesChanged, this, &CSettingsController::ShowRuleProblems);
    connect(&m_room, &CRoomModel::expressionTurnedOff, this, [](const RuleProblem& problem) {
        std::fprintf(stderr,
                     "zandrel: %s, line %d: the expression takes too long on the room's lines and is turned "
                     "off for this run\n",
                     LogTextFromUtf8(problem.list.toStdString()).c_str(), problem.line);
    });
    connect(&m_features, &CRoomFeatures::speechStatus, this,
            [this](const QString& problem, const SpeechVoices& voices) {
                if (m_box)
                    m_box->Speech().SetEngineStatus(problem, voices);
                if (!problem.isEmpty())
                    std::fprintf(stderr, "zandrel: read-aloud: %s\n", LogTextFromUtf8(problem.toStdString()).c_str());
            });
    connect(&m_features, &CRoomFeatures::pauseKeyTakenChanged, this, [this](bool taken) {
        if (m_box)
            m_box->Speech().SetPauseKeyTaken(taken);
    });
    // A place the streamer dragged the overlay to is written at once: a desktop that ends under the
    // program (a compositor that exits) leaves it no turn to write it at the end.
    connect(&m_overlay, &CBubbleDlg::dragEnded, this, &CSettingsController::Save);
    // The desktop's portal keeps its binding while a key field records: its presses are ignored then.
    connect(&m_hotkey, &CGlobalHotkey::activated, this, &CSettingsController::ToggleLock);
    connect(&m_shortcutPortal, &CGlobalShortcutPortal::activated, this, &CSettingsController::ToggleLock);
    connect(&m_shortcutPortal, &CGlobalShortcutPortal::bound, this, [this] {
        std::fprintf(stderr, "zandrel: the desktop's shortcut portal binds the lock key %s\n",
                     qPrintable(m_settings.hotkey));
        RegisterHotkey();
    });
    connect(&m_shortcutPortal, &CGlobalShortcutPortal::failed, this, [](const QString& why) {
        std::fprintf(stderr, "zandrel: the desktop's shortcut portal did not bind the lock key: %s\n", qPrintable(why));
    });
}

CSettingsController::~CSettingsController() { m_hotkey.Unregister(); }

void CSettingsController::Load()
{
    ZANDREL_ASSERT_UI_THREAD();
    m_settings = LoadSettingsFile(SettingsFilePath(), &m_notice);
    m_features.RemoveOldLogs(m_settings.keepLogDays);
    Apply(m_settings);
    if (m_settings.overlayPosition)
        m_overlay.RestorePosition(*m_settings.overlayPosition);
    RegisterHotkey();
    m_shortcutPortal.Bind(QKeySequence(m_settings.hotkey, QKeySequence::PortableText));
    emit noticeChanged();
}

void CSettingsController::Save()
{
    ZANDREL_ASSERT_UI_THREAD();
    m_settings.overlayPosition = m_overlay.pos();
    const QString notice = SaveSettingsFile(SettingsFilePath(), m_settings) ? QString() : kSettingsUnwritableText;
    if (notice != m_notice) {
        m_notice = notice;  // written: what the load found is mended
        emit noticeChanged();
    }
}

void CSettingsController::RememberRoom(const QString& room)
{
    if (m_settings.lastRoom == room)
        return;
    m_settings.lastRoom = room;
    Save();
}

void CSettingsController::Apply(const AppSettings& settings)
{
    m_overlay.SetLook(settings.fontPointSize, settings.alpha / 255.0,
                      settings.overlaySize.value_or(CBubbleDlg::DesignSize()));
    m_room.SetRules(settings.rules);
    m_overlay.SetLineLook(settings.look);
    m_features.Apply(settings);
    m_streamPage.Apply(settings.streamPage);
}

void CSettingsController::ShowRuleProblems()
{
    if (m_box)
        m_box->Lists().ShowRuleProblems(m_room.Filter().Problems());
}

void CSettingsController::ToggleLock()
{
    if (!m_bGlobalKeysOff)
        m_overlay.CtrlDlg().ToggleLock();
}

void CSettingsController::RegisterHotkey()
{
    if (m_bGlobalKeysOff)
        return;  // taken when the key field's recording ends
    const QKeySequence key(m_settings.hotkey, QKeySequence::PortableText);
    bool taken = false;
    if (m_shortcutPortal.IsBound()) {
        // The desktop holds the key for this program; a grab of our own would toggle twice.
        m_hotkey.Unregister();
    } else {
        taken = m_hotkey.Register(key) == CGlobalHotkey::Result::Taken;
        if (taken)
            std::fprintf(stderr, "zandrel: the hotkey %s is taken by another program\n", qPrintable(m_settings.hotkey));
    }
    m_bHotkeyTaken = taken;
    emit noticeChanged();
    if (m_box)
        m_box->SetHotkeyTaken(m_bHotkeyTaken);
}

void CSettingsController::SetGlobalKeysOff(bool off)
{
    if (off == m_bGlobalKeysOff)
        return;
    m_bGlobalKeysOff = off;
    if (off)
        m_hotkey.Unregister();
    else
        RegisterHotkey();
    m_features.SetPauseKeyOff(off);
}

void CSettingsController::RunBox(QWidget& parent, std::function<void()> openLogFolder)
{
    ZANDREL_ASSERT_UI_THREAD();
    if (m_box) {
        m_box->raise();
        m_box->activateWindow();
        return;
    }
    const SettingsContext context{m_features.SpeechProblem(),
                                  m_features.Voices(),
                                  m_features.LogFolder(),
                                  std::move(openLogFolder),
                                  [this] { return m_overlay.isVisible() ? m_overlay.frameGeometry() : QRect(); },
                                  [this](bool off) { SetGlobalKeysOff(off); }};
    // A preview of a wider or taller overlay may move it (to the screen's edge, where it fits): each
    // preview, Cancel's among them, starts again from the place the box found, so that a size that
    // fits there again puts the overlay back there, and Cancel leaves it where it was.
    const QPoint placeBefore = m_overlay.pos();
    CSettingsDlg box(
        m_settings, CBubbleDlg::DesignSize(),
        [this, placeBefore](const AppSettings& shown) {
            Apply(shown);
            m_overlay.RestorePosition(placeBefore);
        },
        context, &parent);
    m_box = &box;
    box.SetHotkeyTaken(m_bHotkeyTaken);
    box.Speech().SetPauseKeyTaken(m_features.IsPauseKeyTaken());
    box.Broadcast().SetServeState(m_streamPage.Address(), m_streamPage.Problem());
    ShowRuleProblems();
    const bool accepted = box.exec() == QDialog::Accepted;
    m_box = nullptr;
    if (!accepted)
        return;
    const AppSettings chosen = box.Settings();
    const bool newHotkey = chosen.hotkey != m_settings.hotkey;
    m_settings = chosen;
    Apply(m_settings);
    if (newHotkey) {
        RegisterHotkey();
        if (m_shortcutPortal.IsBound())  // the desktop is asked for the new key in the same session
            m_shortcutPortal.Bind(QKeySequence(m_settings.hotkey, QKeySequence::PortableText));
    }
    Save();
}

}  // namespace zandrel
