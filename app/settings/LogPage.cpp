/*
 * Builds the chat-log page from the settings: a switch for the log, the number of days kept, the
 * folder shown as selectable text and a button that opens it. Any change emits changed, and Store
 * writes the two values back.
 */
#include "app/settings/LogPage.h"
#include "app/settings/SettingsTable.h"

#include <QFormLayout>
#include <QPushButton>

namespace zandrel {

CLogPage::CLogPage(const AppSettings& settings, const QString& folder, std::function<void()> openFolder,
                   QWidget* parent)
    : QWidget(parent)
{
    m_enabled.setText(QStringLiteral("保存聊天记录（每个房间每天一个文本文件）"));
    m_enabled.setChecked(settings.chatLog);
    // The box takes the same bounds the setting's declaration gives, so it cannot hold a count
    // outside them.
    m_keepDays.setRange(setting::kKeepLogDays.low, setting::kKeepLogDays.high);
    m_keepDays.setSuffix(QStringLiteral(" 天"));
    m_keepDays.setValue(settings.keepLogDays);
    auto* where = new QLabel(folder);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("打开记录文件夹"));
    // The callable is moved into the button's handler; an empty one makes the button do nothing.
    connect(open, &QPushButton::clicked, this, [openFolder = std::move(openFolder)] {
        if (openFolder)
            openFolder();
    });

    auto* form = new QFormLayout(this);
    form->addRow(&m_enabled);
    form->addRow(QStringLiteral("保留"), &m_keepDays);
    form->addRow(QStringLiteral("位置"), where);
    form->addRow(QString(), open);
    connect(&m_enabled, &QCheckBox::toggled, this, &CLogPage::changed);
    connect(&m_keepDays, &QSpinBox::valueChanged, this, &CLogPage::changed);
}

void CLogPage::Store(AppSettings& settings) const
{
    settings.chatLog = m_enabled.isChecked();
    settings.keepLogDays = m_keepDays.value();
}

}  // namespace zandrel
