#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include "app/settings/AppSettings.h"

namespace zandrel {

// The settings box's page for the chat on the stream: the page a streaming program shows as a
// browser source, on or off, its port and address (with a copy button), and its look: a style, the
// text size, the rows kept, rows that fade, gifts and highlights only, the program's own lines, and
// a stylesheet of the streamer's own. UI thread.
class CBroadcastPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("直播画面");
    static inline const QString kOffText = QStringLiteral("（未开启）");

    explicit CBroadcastPage(const AppSettings& settings, QWidget* parent = nullptr);
    void Store(AppSettings& settings) const;
    // What the program serves now: the page's address (empty when it serves none), and what keeps
    // it from serving as asked (empty when nothing does).
    void SetServeState(const QString& address, const QString& problem);

    QCheckBox& Enabled() { return m_enabled; }
    QSpinBox& Port() { return m_port; }
    QLineEdit& Address() { return m_address; }
    QPushButton& CopyAddress() { return m_copy; }
    QLabel& Problem() { return m_problem; }
    QComboBox& Style() { return m_style; }
    QSpinBox& FontSize() { return m_fontSize; }
    QSpinBox& Rows() { return m_rows; }
    QSpinBox& FadeSeconds() { return m_fade; }
    QCheckBox& GiftsAndHighlightsOnly() { return m_giftsOnly; }
    QCheckBox& ShowOwn() { return m_showOwn; }
    QLineEdit& CustomCss() { return m_css; }

signals:
    void changed();

private:
    void ChooseCss();

    QCheckBox m_enabled;
    QSpinBox m_port;
    QLineEdit m_address;
    QPushButton m_copy;
    QLabel m_problem;
    QComboBox m_style;
    QSpinBox m_fontSize;
    QSpinBox m_rows;
    QSpinBox m_fade;
    QCheckBox m_giftsOnly;
    QCheckBox m_showOwn;
    QLineEdit m_css;
    QPushButton m_chooseCss;
};

}  // namespace zandrel
