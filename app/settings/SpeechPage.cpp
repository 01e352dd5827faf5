/*
 * Builds the read-aloud settings page from AppSettings, emits changed on user edits, and writes
 * the widgets back with Store. The constructor copies each speech value into its widget, taking
 * spin box ranges and template lengths from the setting table so the page offers only values the
 * table accepts. SetEngineStatus rebuilds the voice list later without losing the chosen voice,
 * and SetPauseKeyTaken drives a warning tied to the pause key the page was opened with.
 */
#include "app/settings/SpeechPage.h"
#include "app/settings/SettingsTable.h"

#include <QFormLayout>

namespace zandrel {

CSpeechPage::CSpeechPage(const AppSettings& settings, QWidget* parent) : QWidget(parent)
{
    const SpeechSettings& speech = settings.speech;
    m_enabled.setText(QStringLiteral("朗读弹幕"));
    m_enabled.setChecked(speech.enabled);
    m_lines.addItems({QStringLiteral("只读礼物"), QStringLiteral("礼物和高亮"), QStringLiteral("全部显示的弹幕")});
    // The enum's int value is used as the combo index, so the three items must stay in the order
    // of SpeechSettings::Lines.
    m_lines.setCurrentIndex(static_cast<int>(speech.lines));
    m_chatTemplate.setText(speech.chatTemplate);
    // An empty field shows the default as a placeholder, and Store writes that default back for
    // empty text, so clearing the field restores the default.
    m_chatTemplate.setPlaceholderText(SpeechSettings::kDefaultChatTemplate);
    m_chatTemplate.setMaxLength(setting::kChatTemplate.high);
    m_giftTemplate.setText(speech.giftTemplate);
    m_giftTemplate.setMaxLength(setting::kGiftTemplate.high);
    m_giftTemplate.setPlaceholderText(SpeechSettings::kDefaultGiftTemplate);
    // What the templates' placeholders are read as, beside the fields and on them.
    m_chatTemplate.setToolTip(QStringLiteral("{name} 读作发弹幕的观众的昵称，{text} 读作弹幕的内容"));
    m_giftTemplate.setToolTip(QStringLiteral("{name} 读作送礼物的观众的昵称，{text} 读作礼物的说明"));
    auto* templateHelp = new QLabel(
        QStringLiteral(
            "模板里的 {name} 读作观众的昵称，{text} 读作弹幕的内容（礼物则是“送给主播10个仙豆”这样的说明）。"),
        this);
    templateHelp->setTextFormat(Qt::PlainText);
    templateHelp->setWordWrap(true);
    m_cut.setRange(setting::kSpeechCut.low, setting::kSpeechCut.high);
    // QSpinBox shows this text at its minimum, which is kSpeechCut.low, i.e. 0.
    m_cut.setSpecialValueText(QStringLiteral("不限"));
    m_cut.setSuffix(QStringLiteral(" 字"));
    m_cut.setValue(speech.maxTextLength);
    m_voiceName = speech.voice;
    // Until the engine reports its voices, the list holds only the default entry (data empty) and
    // the stored voice, if any. Selecting the last item picks the stored voice: "X" gives
    // [default, X] at index 1, and an empty voice gives [default] at index 0.
    m_voice.addItem(kDefaultVoice, QString());
    if (!speech.voice.isEmpty())
        m_voice.addItem(speech.voice, speech.voice);
    m_voice.setCurrentIndex(m_voice.count() - 1);
    m_rate.setRange(setting::kRate.low, setting::kRate.high);
    m_rate.setValue(speech.rate);
    m_volume.setRange(setting::kVolume.low, setting::kVolume.high);
    m_volume.setSuffix(QStringLiteral(" %"));
    m_volume.setValue(speech.volume);
    m_backlog.setRange(setting::kBacklog.low, setting::kBacklog.high);
    m_backlog.setSuffix(QStringLiteral(" 秒"));
    m_backlog.setValue(speech.maxBacklogSeconds);
    // Parsed from PortableText, the same form Store writes back, so the two compare equal in
    // UpdatePauseKeyTaken.
    m_pauseKeyInForce = QKeySequence(settings.speechHotkey, QKeySequence::PortableText);
    m_pauseHotkey.setKeySequence(m_pauseKeyInForce);
    m_pauseKeyTakenState.setStyleSheet(QStringLiteral("color: #b00000"));
    m_pauseKeyTakenState.setText(kPauseKeyTakenText);
    m_pauseKeyTakenState.hide();
    // The warning is re-checked on every edit, so it hides as soon as the field shows a different
    // chord.
    connect(&m_pauseHotkey, &QKeySequenceEdit::keySequenceChanged, this, &CSpeechPage::UpdatePauseKeyTaken);
    m_pauseHotkeyState.setStyleSheet(QStringLiteral("color: #b00000"));
    m_pauseHotkeyState.hide();
    // An empty reason hides the label and a non-empty one shows it, so the label is visible only
    // while a refusal stands.
    connect(&m_pauseHotkey, &CChordEdit::refusalChanged, this, [this](const QString& why) {
        m_pauseHotkeyState.setText(why);
        m_pauseHotkeyState.setVisible(!why.isEmpty());
    });
    m_engineState.setWordWrap(true);
    m_engineState.setTextFormat(Qt::PlainText);  // the engine's own words, never markup
    // A null problem with no voices selects the "engine starting" text until the engine reports.
    SetEngineStatus(QString(), {});

    auto* form = new QFormLayout(this);
    form->addRow(&m_enabled);
    form->addRow(QStringLiteral("朗读哪些"), &m_lines);
    form->addRow(QStringLiteral("弹幕模板"), &m_chatTemplate);
    form->addRow(QStringLiteral("礼物模板"), &m_giftTemplate);
    form->addRow(QString(), templateHelp);
    form->addRow(QStringLiteral("每条最多读"), &m_cut);
    form->addRow(QStringLiteral("声音"), &m_voice);
    form->addRow(QStringLiteral("语速"), &m_rate);
    form->addRow(QStringLiteral("音量"), &m_volume);
    form->addRow(QStringLiteral("最长积压"), &m_backlog);
    form->addRow(QStringLiteral("暂停/继续热键"), &m_pauseHotkey);
    form->addRow(QString(), &m_pauseHotkeyState);
    form->addRow(QString(), &m_pauseKeyTakenState);
    form->addRow(&m_engineState);

    connect(&m_enabled, &QCheckBox::toggled, this, &CSpeechPage::changed);
    connect(&m_lines, &QComboBox::currentIndexChanged, this, &CSpeechPage::changed);
    connect(&m_voice, &QComboBox::currentIndexChanged, this, &CSpeechPage::changed);
    for (QLineEdit* edit : {&m_chatTemplate, &m_giftTemplate})
        connect(edit, &QLineEdit::textChanged, this, &CSpeechPage::changed);
    for (QSpinBox* box : {&m_cut, &m_rate, &m_volume, &m_backlog})
        connect(box, &QSpinBox::valueChanged, this, &CSpeechPage::changed);
    // The hotkey reports a change only when editing finishes, not on every key pressed while
    // recording.
    connect(&m_pauseHotkey, &QKeySequenceEdit::editingFinished, this, &CSpeechPage::changed);
}

void CSpeechPage::SetPauseKeyTaken(bool taken)
{
    // The flag is kept so the warning can be re-evaluated whenever the field's chord changes.
    m_pauseKeyTaken = taken;
    UpdatePauseKeyTaken();
}

void CSpeechPage::UpdatePauseKeyTaken()
{
    // Another key in the field may well be free: the warning is about the key in force.
    m_pauseKeyTakenState.setVisible(m_pauseKeyTaken && m_pauseHotkey.keySequence() == m_pauseKeyInForce);
}

void CSpeechPage::Store(AppSettings& settings) const
{
    SpeechSettings& speech = settings.speech;
    speech.enabled = m_enabled.isChecked();
    // `std::max` turns -1 (no current item) into 0, so the cast always receives a valid enum
    // value.
    speech.lines = static_cast<SpeechSettings::Lines>(std::max(0, m_lines.currentIndex()));
    speech.chatTemplate =
        m_chatTemplate.text().isEmpty() ? SpeechSettings::kDefaultChatTemplate : m_chatTemplate.text();
    speech.giftTemplate =
        m_giftTemplate.text().isEmpty() ? SpeechSettings::kDefaultGiftTemplate : m_giftTemplate.text();
    speech.maxTextLength = m_cut.value();
    speech.voice = m_voice.currentData().toString();
    speech.rate = m_rate.value();
    speech.volume = m_volume.value();
    speech.maxBacklogSeconds = m_backlog.value();
    const QKeySequence key = m_pauseHotkey.keySequence();
    // An empty field leaves the stored pause hotkey as it was; it never clears it.
    if (!key.isEmpty())
        settings.speechHotkey = key.toString(QKeySequence::PortableText);
}

void CSpeechPage::SetEngineStatus(const QString& problem, const SpeechVoices& voices)
{
    // A null problem means the engine is still starting, and an empty one means it is ready. A
    // null problem that arrives with voices takes the ready path, because isEmpty is true for null
    // as well.
    if (problem.isNull() && voices.isEmpty()) {
        m_engineState.setText(kEngineStarting);
        m_engineState.setStyleSheet(QString());
        return;
    }
    m_engineState.setText(problem.isEmpty() ? kEngineReady : problem);
    m_engineState.setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
    // The voices the engine has, by their labels, keeping the chosen one: the settings store its
    // name, which is also what finds it again in the list.
    const QSignalBlocker quiet(&m_voice);
    const QString chosen = m_voice.currentData().toString();
    m_voice.clear();
    m_voice.addItem(kDefaultVoice, QString());
    for (const SpeechVoice& voice : voices)
        m_voice.addItem(voice.label, voice.name);
    // If the chosen name is not among the engine's voices, it is appended as its own entry and
    // selected as the last item. That way Store still writes the stored voice instead of falling
    // back to the default.
    const int index = m_voice.findData(chosen);
    if (index < 0 && !chosen.isEmpty())
        m_voice.addItem(chosen, chosen);
    m_voice.setCurrentIndex(index >= 0 ? index : m_voice.count() - 1);
}

}  // namespace zandrel
