#pragma once

// The red strip above the air-conditioner table that names the causes of an alarm, so that an
// alarm is seen on a muted computer too.

#include <QLabel>

#include <string>
#include <vector>

namespace korvinta {

class AlarmBanner : public QLabel {
    Q_OBJECT

public:
    explicit AlarmBanner(QWidget* parent = nullptr);

    // Shows the causes, one after the other; hides the strip when there are none.
    void ShowCauses(const std::vector<std::string>& causes);
};

} // namespace korvinta
