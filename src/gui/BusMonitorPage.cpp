#include "gui/BusMonitorPage.h"

#include "app/BusMonitorText.h"
#include "gui/BusMonitorModel.h"
#include "platform/AtomicFile.h"
#include "ports/IOMonitor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <system_error>
#include <utility>

namespace korvinta {
namespace {

// Often enough to look live, seldom enough to cost nothing.
constexpr int DrainIntervalMs = 200;

constexpr int TimeColumnWidth = 100;
constexpr int DirectionColumnWidth = 100;
constexpr int ResultColumnWidth = 300;

// On the saving thread: the reason it failed, empty when it did not.
QString WriteFile(const std::filesystem::path& path, const std::vector<TBusMonitorLine>& lines) {
    try {
        TAtomicFile::Save(path, BusMonitorFileText(lines));
        return {};
    } catch (const std::system_error& error) {
        return QString::fromLocal8Bit(error.code().message());
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

BusMonitorPage::BusMonitorPage(std::shared_ptr<TIOMonitor> monitor, QWidget* parent)
    : QWidget(parent), monitor_(std::move(monitor)), model_(new BusMonitorModel(this)),
      view_(new QTableView(this)), pause_(new QPushButton(QStringLiteral("Пауза"), this)),
      status_(new QLabel(this)) {
    view_->setObjectName(QStringLiteral("BusMonitorList"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    // The bytes take what the other columns leave, so the result is always in sight.
    QHeaderView* header = view_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(BusMonitorModel::BytesColumn, QHeaderView::Stretch);
    view_->setColumnWidth(BusMonitorModel::TimeColumn, TimeColumnWidth);
    view_->setColumnWidth(BusMonitorModel::DirectionColumn, DirectionColumnWidth);
    view_->setColumnWidth(BusMonitorModel::ResultColumn, ResultColumnWidth);

    pause_->setObjectName(QStringLiteral("BBusPause"));
    pause_->setCheckable(true);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), this);
    clear->setObjectName(QStringLiteral("BBusClear"));
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("BBusSave"));
    status_->setObjectName(QStringLiteral("BusMonitorStatus"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(pause_);
    buttons->addWidget(clear);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);

    connect(pause_, &QPushButton::toggled, this, [this] { UpdateListening(); });
    connect(clear, &QPushButton::clicked, this, [this] { model_->Clear(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    drainTimer_.setInterval(DrainIntervalMs);
    connect(&drainTimer_, &QTimer::timeout, this, [this] { Drain(); });
}

BusMonitorPage::~BusMonitorPage() {
    // A save under way finishes on its own (the file is whole or untouched either way); its
    // outcome goes nowhere.
    monitor_->SetListening(false);
}

void BusMonitorPage::SetFraming(TBusFraming framing) {
    assembler_ = TBusFrameAssembler(framing);
}

void BusMonitorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateListening();
}

void BusMonitorPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateListening();
}

void BusMonitorPage::UpdateListening() {
    const bool listen = isVisible() && !pause_->isChecked();
    if (listen == monitor_->Listening()) {
        return;
    }
    if (listen) {
        // What comes now follows a gap: a reply begun before it is no frame.
        assembler_.Reset();
        monitor_->Take();
        monitor_->SetListening(true);
        drainTimer_.start();
    } else {
        monitor_->SetListening(false);
        drainTimer_.stop();
        Drain();
    }
}

void BusMonitorPage::Drain() {
    if (const std::uint64_t dropped = monitor_->TakeDropped(); dropped > 0) {
        // Only when the window was held up for a long time: the list has a gap, which it says.
        status_->setText(QStringLiteral("Пропущено команд порта: %1").arg(dropped));
    }
    std::vector<TBusMonitorLine> lines = assembler_.Add(monitor_->Take());
    if (lines.empty()) {
        return;
    }
    const QScrollBar* bar = view_->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    model_->Append(std::move(lines));
    if (following) {
        view_->scrollToBottom();
    }
}

void BusMonitorPage::SaveClick() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить обмен"),
                                                      QStringLiteral("Обмен.txt"),
                                                      QStringLiteral("Текстовый файл (*.txt)"));
    if (!path.isEmpty()) {
        SaveTo(path);
    }
}

void BusMonitorPage::SaveTo(const QString& path) {
    if (Saving()) {
        return;
    }
    Drain();
    status_->setText(QStringLiteral("Сохранение…"));
    // The writing does not look at the token: it is short, and the file ends whole or
    // untouched either way.
    saving_.Start([lines = model_->Lines(), target = std::filesystem::path(path.toStdString())](
                      const TaskToken&) { return WriteFile(target, lines); },
                  [this, path](const QString& error) { SaveDone(path, error); });
}

bool BusMonitorPage::Saving() const {
    return saving_.Running();
}

void BusMonitorPage::SaveDone(const QString& path, const QString& error) {
    if (error.isEmpty()) {
        status_->setText(QStringLiteral("Сохранено в «%1»").arg(path));
    } else {
        status_->setText(QStringLiteral("Не удалось сохранить «%1»: %2").arg(path, error));
    }
    emit SaveFinished(error.isEmpty());
}

} // namespace korvinta
