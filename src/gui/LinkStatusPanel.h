#pragma once

#include <QLabel>

#include <string>

namespace korvinta {

class TDataFreshness;

// The status bar's panel for the link: since when the values are old, or when the last good
// cycle was, and how many cycles failed in a row; red while the port is lost, hidden while there
// is nothing to say.
class LinkStatusPanel final : public QLabel {
    Q_OBJECT
public:
    explicit LinkStatusPanel(QWidget* parent = nullptr);

    // failureNote: why the last cycle failed ("сбой: нет ответа, регистр 8"), or empty.
    void Show(const TDataFreshness& freshness, const std::string& failureNote = {});
    void Hide();
};

} // namespace korvinta
