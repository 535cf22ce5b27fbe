#include "gui/HistoryPage.h"

#include "app/HistoryQuery.h"
#include "gui/BackgroundTask.h"
#include "gui/HistoryChartModule.h"
#include "gui/HistoryModel.h"
#include "gui/JournalSaver.h"
#include "platform/SharedModule.h"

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
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace korvinta {

struct HistoryLoadResult {
    std::time_t From = 0;
    std::time_t To = 0;
    THistory History;
    QString Error; // why the store could not be read, empty when it could
};

struct HistoryTableResult {
    THistoryTable Table;
    QString Error;
};

namespace {

const QString AllEvents = QStringLiteral("Все события");

// Runs `read`; what it raised is the reason the store could not be read.
template <class Read> QString Failure(Read read) {
    try {
        read();
        return {};
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

// Runs on a pool thread; stops as soon as the reading is cancelled.
HistoryLoadResult Read(const TaskToken& token, const std::filesystem::path& store, std::time_t from,
                       std::time_t to, const std::string& event) {
    HistoryLoadResult result;
    result.From = from;
    result.To = to;
    result.Error = Failure([&] {
        result.History =
            ReadHistory(store, from, to, IHistoryChart::MaxPoints, event, &token.Flag());
    });
    return result;
}

// The span's table for another event, on a pool thread.
HistoryTableResult ReadTable(const TaskToken& token, const std::shared_ptr<THistoryReader>& reader,
                             const THistorySpan& span, const std::string& event) {
    HistoryTableResult result;
    result.Error =
        Failure([&] { result.Table = ReadHistoryTable(*reader, span, event, &token.Flag()); });
    return result;
}

// The chart from its module; null, with the reason in `fault`, when it cannot be loaded.
IHistoryChart* MakeChart(QString& fault) {
    try {
        return ModuleFunction<TMakeHistoryChart>(HistoryChartModule, HistoryChartEntry)();
    } catch (const TModuleError& error) {
        fault = QStringLiteral("График недоступен: модуль графика не загружен: %1")
                    .arg(QString::fromLocal8Bit(error.what()));
        return nullptr;
    }
}

QLabel* ChartFaultLabel(const QString& fault) {
    auto* label = new QLabel(fault);
    label->setObjectName(QStringLiteral("LHistoryChartFault"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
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
      chart_(MakeChart(chartFault_)), event_(new QComboBox),
      save_(new QPushButton(QStringLiteral("Сохранить"))), table_(new QTableView),
      model_(new HistoryModel(this)), saver_(new JournalSaver(this)),
      load_(std::make_unique<BackgroundTask<HistoryLoadResult>>()),
      filter_(std::make_unique<BackgroundTask<HistoryTableResult>>()) {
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
    if (chart_ != nullptr) {
        connect(resetZoom_, &QPushButton::clicked, this, [this] { chart_->ResetZoom(); });
    } else {
        resetZoom_->setEnabled(false);
    }
    connect(event_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(save_, &QPushButton::clicked, this, [this] { saver_->Save(model_->Rows()); });
    connect(model_, &HistoryModel::ReadFailed, this, [this](const QString& reason) {
        if (!Loading()) {
            ShowFailure(reason);
        }
    });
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
    // A table, not a tree: it keeps nothing per row beyond a height, and all heights are one,
    // so a year of rows costs the view no more than an hour. Made to look like the journal list.
    table_->setModel(model_);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setSectionsMovable(false);
    // Columns fit the rows on the screen, which the first page holds.
    table_->horizontalHeader()->setResizeContentsPrecision(100);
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

    // The chart's reset button sits right under the chart, at the end of the events' row: the
    // span's row has no room left for it at the window's width.
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(Caption(QStringLiteral("События:"), event_));
    tableRow->addWidget(event_);
    tableRow->addWidget(save_);
    tableRow->addWidget(state_, 1);
    tableRow->addWidget(resetZoom_);
    auto* tablePart = new QWidget;
    auto* tableLayout = new QVBoxLayout(tablePart);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addLayout(tableRow);
    tableLayout->addWidget(table_);

    auto* splitter = new QSplitter(Qt::Vertical);
    QWidget* chart = chart_ != nullptr ? chart_->Widget() : ChartFaultLabel(chartFault_);
    splitter->addWidget(chart);
    splitter->addWidget(tablePart);
    // The chart gets the larger part, and is never squeezed below readable axes.
    chart->setMinimumHeight(200);
    splitter->setSizes({3000, 2000});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(spanRow);
    layout->addWidget(splitter, 1);
}

// A reading under way stops at its next step; its result goes nowhere.
HistoryPage::~HistoryPage() = default;

bool HistoryPage::Loading() const {
    return load_->Running() || filter_->Running();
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
            filter_->Cancel();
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
    // A reading still under way is superseded, and so is a filter: the new span keeps its choice.
    filter_->Cancel();
    load_->Start([store = store_, from, to, event = ChosenEvent()](
                     const TaskToken& token) { return Read(token, store, from, to, event); },
                 [this](const HistoryLoadResult& result) { OnLoaded(result); });
}

void HistoryPage::OnLoaded(const HistoryLoadResult& result) {
    reader_ = result.History.Reader;
    shown_ = std::make_unique<THistorySpan>(result.History.Span);
    if (chart_ != nullptr) {
        chart_->Show(result.History.Chart, result.From, result.To);
    }
    ShowEvents();
    model_->Show(reader_, result.History.Table);
    ShowTable();
    if (!result.Error.isEmpty()) {
        ShowFailure(result.Error);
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
    for (const THistoryEventItem& item : shown_->Items) {
        event_->addItem(QString::fromStdString(item.Name));
    }
    // The operator's choice stays while the span still has such events.
    const int index = event_->findText(chosen);
    event_->setCurrentIndex(index < 0 ? 0 : index);
}

std::string HistoryPage::ChosenEvent() const {
    return event_->currentIndex() <= 0 ? std::string() : event_->currentText().toStdString();
}

void HistoryPage::ApplyFilter() {
    if (load_->Running()) {
        Refresh(); // the reading under way has the choice before
        return;
    }
    if (!reader_) {
        return;
    }
    state_->setText(QStringLiteral("Загрузка…"));
    save_->setEnabled(false);
    filter_->Start([reader = reader_, span = *shown_, event = ChosenEvent()](
                       const TaskToken& token) { return ReadTable(token, reader, span, event); },
                   [this](const HistoryTableResult& result) { OnFiltered(result); });
}

void HistoryPage::OnFiltered(const HistoryTableResult& result) {
    model_->Show(reader_, result.Table);
    ShowTable();
    if (!result.Error.isEmpty()) {
        ShowFailure(result.Error);
    }
    emit Loaded();
}

void HistoryPage::ShowTable() {
    table_->scrollToTop();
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
    const auto total = static_cast<int>(shown_ ? shown_->Count : 0);
    state_->setText(shown == total ? QStringLiteral("Записей: %1").arg(total)
                                   : QStringLiteral("Записей: %1 из %2").arg(shown).arg(total));
}

void HistoryPage::ShowFailure(const QString& reason) {
    save_->setEnabled(false);
    state_->setText(QStringLiteral("Не удалось прочитать историю: %1").arg(reason));
}

} // namespace korvinta
