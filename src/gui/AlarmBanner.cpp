/*
 * Builds the alarm strip: a word-wrapped plain-text label and an acknowledge button in one row.
 * ShowAlarm joins the causes, adds the acknowledgement time when one is given, switches the style
 * sheet and button through SetAcknowledged, and shows the strip when there are causes and hides it
 * when there are none. A screen-reader alert is raised only when the strip goes from hidden to
 * shown. The accessibility factory is installed by the first banner constructed.
 */
#include "gui/AlarmBanner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace korvinta {
namespace {

const QString AlarmSheet = QStringLiteral(
    "QFrame#AlarmBanner { background-color: #c62828; }"
    "QLabel#AlarmBannerText { color: white; font-weight: bold; }"
    "QPushButton#BAcknowledge { color: white; background-color: #8e0000; border: 1px solid white;"
    " padding: 3px 12px; font-weight: bold; }"
    "QPushButton#BAcknowledge:focus { border: 2px solid white; }");
// Still there, no longer calling for attention.
const QString AcknowledgedSheet =
    QStringLiteral("QFrame#AlarmBanner { background-color: #fbe9e7; border: 1px solid #e57373; }"
                   "QLabel#AlarmBannerText { color: #7f1d1d; }");

// Screen readers treat the strip as an alert: they read it out when it appears.
QAccessibleInterface* AlarmBannerAccessible(const QString& className, QObject* object) {
    // Qt asks the factory about every object. Returning nullptr for anything that is not a banner
    // lets Qt use its default interface.
    if (className == QLatin1String(AlarmBanner::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    }
    return nullptr;
}

} // namespace

AlarmBanner::AlarmBanner(QWidget* parent)
    : QFrame(parent), text_(new QLabel),
      acknowledge_(new QPushButton(QStringLiteral("Квитировать"))) {
    // A function-local static, so the factory is installed only once per process, however many
    // banners are made.
    static const bool accessible = [] {
        QAccessible::installFactory(AlarmBannerAccessible);
        return true;
    }();
    Q_UNUSED(accessible)
    setObjectName(QStringLiteral("AlarmBanner"));
    text_->setObjectName(QStringLiteral("AlarmBannerText"));
    acknowledge_->setObjectName(QStringLiteral("BAcknowledge"));
    acknowledge_->setToolTip(QStringLiteral("Заглушить тревогу по этим причинам (Ctrl+K)"));
    text_->setWordWrap(true);
    // Plain text, so markup inside a cause is shown literally.
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 6, 4);
    layout->addWidget(text_, 1);
    layout->addWidget(acknowledge_);
    connect(acknowledge_, &QPushButton::clicked, this, &AlarmBanner::AcknowledgeClicked);
    setStyleSheet(AlarmSheet);
    // The strip keeps its height when the button goes: the table below does not jump.
    text_->setMinimumHeight(acknowledge_->sizeHint().height());
    // The strip starts hidden, and ShowAlarm relies on isHidden to detect its first appearance.
    hide();
}

void AlarmBanner::ShowAlarm(const std::vector<std::string>& causes,
                            std::optional<std::time_t> acknowledgedAt) {
    QStringList texts;
    for (const auto& cause : causes) {
        texts << QString::fromStdString(cause);
    }
    QString text = texts.join(QStringLiteral("; "));
    // A time given with no causes does not count as acknowledged. The state then returns to
    // unacknowledged while the strip is hidden.
    const bool acknowledged = acknowledgedAt.has_value() && !causes.empty();
    if (acknowledged) {
        const QString time =
            QDateTime::fromSecsSinceEpoch(*acknowledgedAt).time().toString(QStringLiteral("HH:mm"));
        text = QStringLiteral("Квитировано %1 — %2").arg(time, text);
    }
    text_->setText(text);
    SetAcknowledged(acknowledged);
    // Read before setVisible, so repeated calls while the strip is already shown raise no new
    // alert.
    const bool appears = !causes.empty() && isHidden();
    // What a screen reader reads: the causes, not only that there is an alarm.
    setAccessibleName(causes.empty() ? QString() : QStringLiteral("Тревога: ") + text);
    setVisible(!causes.empty());
    if (appears) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

QString AlarmBanner::Text() const {
    return text_->text();
}

void AlarmBanner::SetAcknowledged(bool acknowledged) {
    // Skips the style sheet when nothing changes. acknowledged_ starts false, which matches the
    // sheet set in the constructor.
    if (acknowledged == acknowledged_) {
        return;
    }
    acknowledged_ = acknowledged;
    acknowledge_->setVisible(!acknowledged);
    setStyleSheet(acknowledged ? AcknowledgedSheet : AlarmSheet);
}

} // namespace korvinta
