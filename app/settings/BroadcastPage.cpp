/*
 * Builds the form for the stream page from settings.streamPage and writes it back. The constructor
 * fills each widget, taking ranges from SettingsTable, then lays them out and links every edit to
 * `changed`. Store copies the widgets back into the settings. SetServeState is called from outside
 * with what is served now. ChooseCss is a file picker for the stylesheet path.
 */
#include "app/settings/BroadcastPage.h"
#include "app/settings/SettingsTable.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>

namespace zandrel {

CBroadcastPage::CBroadcastPage(const AppSettings& settings, QWidget* parent) : QWidget(parent)
{
    const StreamPageSettings& page = settings.streamPage;
    m_enabled.setText(QStringLiteral("在直播画面中显示弹幕（直播软件的浏览器源）"));
    m_enabled.setChecked(page.enabled);
    // The range is set before the value. A QSpinBox starts at 0 to 99, so the default port 17650
    // would otherwise be clamped to 99.
    m_port.setRange(setting::kStreamPagePort.low, setting::kStreamPagePort.high);
    m_port.setValue(page.port);
    m_address.setReadOnly(true);
    // The constructor has no serve state. The address shows kOffText and copying stays off until
    // SetServeState reports an address.
    m_address.setText(kOffText);
    m_copy.setText(QStringLiteral("复制地址"));
    m_copy.setEnabled(false);
    m_problem.setStyleSheet(QStringLiteral("color: #b00000"));
    // The problem text comes from outside the page, so it is shown as plain text and never read as
    // rich text.
    m_problem.setTextFormat(Qt::PlainText);
    m_problem.setWordWrap(true);
    m_problem.hide();
    // The items must stay in the order of StreamPageSettings::Style (Outline, Bubbles, Overlay).
    // Both this line's setCurrentIndex and Store cast between index and enum.
    m_style.addItem(QStringLiteral("描边文字（任何背景）"));
    m_style.addItem(QStringLiteral("气泡"));
    m_style.addItem(QStringLiteral("与悬浮窗相同"));
    m_style.setCurrentIndex(static_cast<int>(page.style));
    m_fontSize.setRange(setting::kStreamPageFontSize.low, setting::kStreamPageFontSize.high);
    m_fontSize.setSuffix(QStringLiteral(" 像素"));
    m_fontSize.setValue(page.fontSize);
    m_rows.setRange(setting::kStreamPageRows.low, setting::kStreamPageRows.high);
    m_rows.setSuffix(QStringLiteral(" 行"));
    m_rows.setValue(page.rows);
    m_fade.setRange(setting::kStreamPageFadeSeconds.low, setting::kStreamPageFadeSeconds.high);
    // QSpinBox shows this text in place of the number whenever the value sits at the range's
    // minimum.
    m_fade.setSpecialValueText(QStringLiteral("不淡出"));
    m_fade.setSuffix(QStringLiteral(" 秒后淡出"));
    m_fade.setValue(page.fadeSeconds);
    m_giftsOnly.setText(QStringLiteral("只显示礼物和高亮的弹幕"));
    m_giftsOnly.setChecked(page.giftsAndHighlightsOnly);
    m_showOwn.setText(QStringLiteral("显示本程序的提示（连接、断开等）"));
    m_showOwn.setChecked(page.showOwn);
    m_css.setText(page.customCss);
    m_css.setMaxLength(setting::kStreamPageCss.high);
    m_css.setPlaceholderText(QStringLiteral("无"));
    m_chooseCss.setText(QStringLiteral("选择..."));

    auto* address = new QHBoxLayout;
    address->addWidget(&m_address, 1);
    address->addWidget(&m_copy);
    auto* css = new QHBoxLayout;
    css->addWidget(&m_css, 1);
    css->addWidget(&m_chooseCss);
    auto* form = new QFormLayout(this);
    form->addRow(&m_enabled);
    form->addRow(QStringLiteral("端口"), &m_port);
    form->addRow(QStringLiteral("地址"), address);
    // The empty label puts the problem line in the field column, under the address.
    form->addRow(QString(), &m_problem);
    form->addRow(QStringLiteral("样式"), &m_style);
    form->addRow(QStringLiteral("文字大小"), &m_fontSize);
    form->addRow(QStringLiteral("保留"), &m_rows);
    form->addRow(QStringLiteral("淡出"), &m_fade);
    form->addRow(&m_giftsOnly);
    form->addRow(&m_showOwn);
    form->addRow(QStringLiteral("自定义样式表"), css);

    // The button is enabled only while an address is served, so kOffText is never copied.
    connect(&m_copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_address.text()); });
    connect(&m_chooseCss, &QPushButton::clicked, this, &CBroadcastPage::ChooseCss);
    // These connections come after every widget was filled, so building the page emits no
    // `changed`.
    connect(&m_enabled, &QCheckBox::toggled, this, &CBroadcastPage::changed);
    connect(&m_style, &QComboBox::currentIndexChanged, this, &CBroadcastPage::changed);
    connect(&m_giftsOnly, &QCheckBox::toggled, this, &CBroadcastPage::changed);
    connect(&m_showOwn, &QCheckBox::toggled, this, &CBroadcastPage::changed);
    // editingFinished fires once, on Return or when the field loses focus, not on each keystroke.
    connect(&m_css, &QLineEdit::editingFinished, this, &CBroadcastPage::changed);
    for (QSpinBox* box : {&m_port, &m_fontSize, &m_rows, &m_fade})
        connect(box, &QSpinBox::valueChanged, this, &CBroadcastPage::changed);
}

void CBroadcastPage::Store(AppSettings& settings) const
{
    StreamPageSettings& page = settings.streamPage;
    page.enabled = m_enabled.isChecked();
    page.port = m_port.value();
    // This cast relies on the item order set above.
    page.style = static_cast<StreamPageSettings::Style>(m_style.currentIndex());
    page.fontSize = m_fontSize.value();
    page.rows = m_rows.value();
    page.fadeSeconds = m_fade.value();
    page.giftsAndHighlightsOnly = m_giftsOnly.isChecked();
    page.showOwn = m_showOwn.isChecked();
    page.customCss = m_css.text();
}

void CBroadcastPage::SetServeState(const QString& address, const QString& problem)
{
    // An empty address means nothing is served. For example, ("", "") shows kOffText, disables
    // copying and hides the problem line.
    m_address.setText(address.isEmpty() ? kOffText : address);
    m_copy.setEnabled(!address.isEmpty());
    m_problem.setText(problem);
    // Hiding the label when there is no problem leaves no blank red row in the form.
    m_problem.setVisible(!problem.isEmpty());
}

void CBroadcastPage::ChooseCss()
{
    // The dialog opens at the path the field holds now.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择样式表"), m_css.text(),
                                                      QStringLiteral("样式表 (*.css);;所有文件 (*)"));
    // The path is empty when the dialog is cancelled, and the field keeps its text.
    if (path.isEmpty())
        return;
    m_css.setText(path);
    // setText does not raise editingFinished, so the change is signalled here.
    emit changed();
}

}  // namespace zandrel
