#pragma once

// The strip above the air-conditioner table that names the causes of an alarm, so that an alarm
// is seen on a muted computer too: red with the button "Квитировать" while a cause nobody has
// acknowledged is present; calmer, with "Квитировано" and the time, once every cause is. Screen
// readers read its text and are told when it appears.

#include <QFrame>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace korvinta {

class AlarmBanner : public QFrame {
    Q_OBJECT

public:
    explicit AlarmBanner(QWidget* parent = nullptr);

    // Shows the causes, one after the other, as acknowledged at that time when one is given;
    // hides the strip when there are none.
    void ShowAlarm(const std::vector<std::string>& causes,
                   std::optional<std::time_t> acknowledgedAt = std::nullopt);
    QString Text() const;
    bool Acknowledged() const { return acknowledged_; }

signals:
    // "Квитировать" was pressed.
    void AcknowledgeClicked();

private:
    void SetAcknowledged(bool acknowledged);

    QLabel* text_;
    QPushButton* acknowledge_;
    bool acknowledged_ = false;
};

} // namespace korvinta
