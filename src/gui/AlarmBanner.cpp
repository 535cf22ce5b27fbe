#include "gui/AlarmBanner.h"

namespace korvinta {

AlarmBanner::AlarmBanner(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("AlarmBanner"));
    setAccessibleName(QStringLiteral("Тревога"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("QLabel#AlarmBanner { background-color: #c62828; color: white; "
                                 "font-weight: bold; padding: 6px 10px; }"));
    hide();
}

void AlarmBanner::ShowCauses(const std::vector<std::string>& causes) {
    QStringList texts;
    for (const auto& cause : causes) {
        texts << QString::fromStdString(cause);
    }
    setText(texts.join(QStringLiteral("; ")));
    setVisible(!causes.empty());
}

} // namespace korvinta
