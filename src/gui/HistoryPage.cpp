#include "gui/HistoryPage.h"

#include "app/HistoryQuery.h"
#include "gui/BackgroundTask.h"
#include "gui/HistoryChart.h"
#include "gui/HistoryModel.h"
#include "gui/JournalSaver.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace korvinta {

struct HistoryLoadResult {
    std::time_t From = 0;
    std::time_t To = 0;
    THistory History;
    QString Error; // why the store could not be read, empty when it could
};

namespace {

const QString AllEvents = QStringLiteral("Все события");

// Runs on a pool thread; stops as soon as the reading is cancelled.
HistoryLoadResult Read(const TaskToken& token, const std::filesystem::path& store, std::time_t from,
                       std::time_t to) {
    HistoryLoadResult result;
    result.From = from;
    result.To = to;
    try {
        result.History = ReadHistory(store, from, to, HistoryChart::MaxPoints, &token.Flag());
    } catch (const std::exception& error) {
        result.Error = QString::fromLocal8Bit(error.what());
    }
    return result;
}

QLabel* Caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

HistoryPage::HistoryPage(std::filesystem::path store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), span_(new QComboBox), from_(new QDateEdit),
      to_(new QDateEdit), refresh_(new QPushButton(QStringLiteral("Обновить"))),
      resetZoom_(new QPushButton(QStringLiteral("Сбросить масштаб"))), state_(new QLabel),
      chart_(new HistoryChart), event_(new QComboBox),
      save_(new QPushButton(QStringLiteral("Сохранить"))), table_(new QTreeView),
      model_(new HistoryModel(this)), saver_(new JournalSaver(this)),
      load_(std::make_unique<BackgroundTask<HistoryLoadResult>>()) {
    setObjectName(QStringLiteral("HistoryPage"));
    span_->setObjectName(QStringLiteral("CBHistorySpan"));
    from_->setObjectName(QStringLiteral("DEHistoryFrom"));
    to_->setObjectName(QStringLiteral("DEHistoryTo"));
    refresh_->setObjectName(QStringLiteral("BHistoryRefresh"));
    resetZoom_->setObjectName(QStringLiteral("BHistoryResetZoom"));
    state_->setObjectName(QStringLiteral("LHistoryState"));
    event_->setObjectName(QStringLiteral("CBHistoryEvent"));
    save_->setObjectName(QStringLiteral("BHistorySave"));
    table_->setObjectName(QStringLiteral("LVHistory"));

    SetUpFields();
    SetUpTable();
    LayOut();

    connect(span_, &QComboBox::currentIndexChanged, this, [this] { SpanChanged(); });
    connect(from_, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(to_, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(resetZoom_, &QPushButton::clicked, chart_, &HistoryChart::ResetZoom);
    connect(event_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(save_, &QPushButton::clicked, this, [this] { saver_->Save(model_->Rows()); });
    SpanChanged();
}

void HistoryPage::SetUpFields() {
    span_->addItems({QStringLiteral("Последний час"), QStringLiteral("Последние сутки"),
                     QStringLiteral("Последняя неделя"), QStringLiteral("Период")});
    span_->setCurrentIndex(LastDay);
    for (QDateEdit* date : {from_, to_}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        date->setDate(QDate::currentDate());
    }
    from_->setDate(QDate::currentDate().addDays(-1));
    event_->addItem(AllEvents);
    span_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Port names make long events: the list shows them in full when it opens.
    event_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    event_->setMinimumContentsLength(24);
    event_->view()->setTextElideMode(Qt::ElideNone);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    state_->setWordWrap(true);
}

void HistoryPage::SetUpTable() {
    table_->setModel(model_);
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setItemsExpandable(false);
    table_->setAllColumnsShowFocus(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->header()->setStretchLastSection(false);
    table_->header()->setSectionsMovable(false);
    // Columns fit the first rows: a week has thirty thousand, and their texts are alike.
    table_->header()->setResizeContentsPrecision(100);
}

void HistoryPage::LayOut() {
    auto* spanRow = new QHBoxLayout;
    spanRow->addWidget(Caption(QStringLiteral("Показать:"), span_));
    spanRow->addWidget(span_);
    spanRow->addWidget(Caption(QStringLiteral("с"), from_));
    spanRow->addWidget(from_);
    spanRow->addWidget(Caption(QStringLiteral("по"), to_));
    spanRow->addWidget(to_);
    spanRow->addWidget(refresh_);
    spanRow->addStretch(1);
    spanRow->addWidget(resetZoom_);

    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(Caption(QStringLiteral("События:"), event_));
    tableRow->addWidget(event_);
    tableRow->addWidget(save_);
    tableRow->addWidget(state_, 1);
    auto* tablePart = new QWidget;
    auto* tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(tableRow);
    tableLayout->addWidget(table_);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(chart_);
    splitter->addWidget(tablePart);
    // The chart gets the larger part, and is never squeezed below readable axes.
    chart_->setMinimumHeight(200);
    splitter->setSizes({3000, 2000});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(spanRow);
    layout->addWidget(splitter, 1);
}

// A reading under way stops at its next step; its result goes nowhere.
HistoryPage::~HistoryPage() = default;

bool HistoryPage::Loading() const {
    return load_->Running();
}

void HistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Chosen by the operator (the page opened), not a window coming back from the task bar.
    if (!event->spontaneous()) {
        Refresh();
    }
}

void HistoryPage::SpanChanged() {
    const bool period = span_->currentIndex() == Period;
    from_->setEnabled(period);
    to_->setEnabled(period);
    Refresh();
}

void HistoryPage::Refresh() {
    if (!isVisible()) {
        return; // read when shown
    }
    std::time_t from = 0;
    std::time_t to = 0;
    if (span_->currentIndex() == Period) {
        if (from_->date() > to_->date()) {
            load_->Cancel(); // its result would hide the message
            state_->setText(QStringLiteral("Дата «с» позже даты «по»."));
            return;
        }
        from = from_->date().startOfDay().toSecsSinceEpoch();
        to = to_->date().addDays(1).startOfDay().toSecsSinceEpoch();
    } else {
        constexpr std::time_t Hour = 3600;
        const std::time_t lengths[] = {Hour, 24 * Hour, 7 * 24 * Hour};
        // The current second included.
        to = static_cast<std::time_t>(QDateTime::currentSecsSinceEpoch()) + 1;
        from = to - lengths[span_->currentIndex()];
    }

    state_->setText(QStringLiteral("Загрузка…"));
    save_->setEnabled(false);
    // A reading still under way is superseded.
    load_->Start(
        [store = store_, from, to](const TaskToken& token) { return Read(token, store, from, to); },
        [this](const HistoryLoadResult& result) { OnLoaded(result); });
}

void HistoryPage::OnLoaded(const HistoryLoadResult& result) {
    all_ = std::make_shared<const THistoryRows>(result.History.Entries);
    chart_->Show(result.History.Chart, result.From, result.To);
    ShowEvents();
    ApplyFilter();
    if (!result.Error.isEmpty()) {
        state_->setText(QStringLiteral("Не удалось прочитать историю: %1").arg(result.Error));
    } else if (result.History.StoreMissing) {
        state_->setText(QStringLiteral("История пуста: журнал на диске ещё не создан (%1).")
                            .arg(QString::fromStdString(store_.string())));
    }
    emit Loaded();
}

void HistoryPage::ShowEvents() {
    const QString chosen = event_->currentText();
    const QSignalBlocker quiet(event_);
    event_->clear();
    event_->addItem(AllEvents);
    for (const std::string& event : all_->Events()) {
        event_->addItem(QString::fromStdString(event));
    }
    // The operator's choice stays while the span still has such events.
    const int index = event_->findText(chosen);
    event_->setCurrentIndex(index < 0 ? 0 : index);
}

void HistoryPage::ApplyFilter() {
    if (!all_) {
        return;
    }
    const bool everything = event_->currentIndex() <= 0;
    model_->SetRows(everything ? all_
                               : std::make_shared<const THistoryRows>(
                                     all_->Entries(), event_->currentText().toStdString()));
    for (int column = 0; column < model_->columnCount(); ++column) {
        table_->resizeColumnToContents(column);
    }
    save_->setEnabled(!Loading() && model_->rowCount() > 0);
    ShowCount();
}

void HistoryPage::ShowCount() {
    if (Loading()) {
        return;
    }
    const int shown = model_->rowCount();
    const auto total = static_cast<int>(all_->Count());
    state_->setText(shown == total ? QStringLiteral("Записей: %1").arg(total)
                                   : QStringLiteral("Записей: %1 из %2").arg(shown).arg(total));
}

} // namespace korvinta
