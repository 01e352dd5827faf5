/*
 * Builds the rooms page as three check boxes loaded from the settings; each toggle emits changed,
 * and Store copies the three states back into the same fields.
 */
#include "app/settings/RoomPage.h"

#include <QFormLayout>

namespace zandrel {

CRoomPage::CRoomPage(const AppSettings& settings, QWidget* parent) : QWidget(parent)
{
    m_autoConnect.setText(kAutoConnectText);
    m_autoConnect.setChecked(settings.autoConnect);
    m_startInTray.setText(kStartInTrayText);
    m_startInTray.setChecked(settings.startInTray);
    m_clearOnNewRoom.setText(kClearText);
    m_clearOnNewRoom.setChecked(settings.clearOnNewRoom);
    auto* form = new QFormLayout(this);
    form->addRow(&m_autoConnect);
    form->addRow(&m_startInTray);
    form->addRow(&m_clearOnNewRoom);
    // Every box feeds the same signal, so the dialog previews each of them alike.
    connect(&m_autoConnect, &QCheckBox::toggled, this, &CRoomPage::changed);
    connect(&m_startInTray, &QCheckBox::toggled, this, &CRoomPage::changed);
    connect(&m_clearOnNewRoom, &QCheckBox::toggled, this, &CRoomPage::changed);
}

void CRoomPage::Store(AppSettings& settings) const
{
    settings.autoConnect = m_autoConnect.isChecked();
    settings.startInTray = m_startInTray.isChecked();
    settings.clearOnNewRoom = m_clearOnNewRoom.isChecked();
}

}  // namespace zandrel
