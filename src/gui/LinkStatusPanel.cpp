#include "gui/LinkStatusPanel.h"

#include "app/Colours.h"
#include "app/DataFreshness.h"
#include "gui/QtColour.h"

namespace korvinta {

LinkStatusPanel::LinkStatusPanel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("StatusPanelLink"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // As wide as its longest usual text, so the status bar does not jump with every cycle.
    setFixedWidth(fontMetrics().horizontalAdvance(
                      QStringLiteral("Последний опрос: 00:00:00 · сбоев подряд: 0000")) +
                  16);
    Hide();
}

void LinkStatusPanel::Show(const TDataFreshness& freshness, const std::string& failureNote) {
    const std::string status = freshness.StatusText();
    const QString text = QString::fromStdString(
        failureNote.empty() || status.empty() ? status : status + " · " + failureNote);
    if (text.isEmpty()) {
        Hide();
        return;
    }
    // The panel keeps its width; what does not fit is in the tooltip.
    setText(fontMetrics().elidedText(text, Qt::ElideRight, width() - 8));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, freshness.PortLostNow()
                                               ? QtColor(Red)
                                               : QPalette().color(QPalette::WindowText));
    setPalette(colours);
    QStringList tips;
    if (freshness.Stale()) {
        tips << QStringLiteral(
            "Значения на экране устарели: последний опрос контроллера не удался");
    }
    if (!failureNote.empty()) {
        tips << QString::fromStdString(failureNote);
    }
    setToolTip(tips.join(QLatin1Char('\n')));
    setVisible(true);
}

void LinkStatusPanel::Hide() {
    clear();
    setToolTip({});
    setVisible(false);
}

} // namespace korvinta
