/*
 * Serves a long journal to a table view page by page. Show installs a reader, a window of rows and
 * the first page already read, and data() answers from a page cache. A page not yet cached is
 * queued in wanted_ and read on a background task one at a time, the latest request first. Each
 * finished read goes into the cache, tells the view to repaint those rows through dataChanged and
 * starts the next read. A failed read stops all further reading until the next Show.
 */
#include "gui/HistoryModel.h"

#include "app/HistoryWindowRows.h"
#include "app/Journal.h"
#include "gui/BackgroundTask.h"
#include "gui/JournalCells.h"

#include <algorithm>
#include <exception>

namespace korvinta {

// This is the result passed back from the background read: Rows is set on success, Error
// otherwise.
struct HistoryPageRead {
    std::size_t Page = 0;
    std::shared_ptr<const TStoredEntries> Rows;
    QString Error; // why the page could not be read, empty when it could
};

namespace {

// Pages asked for and not read yet: a fast scroll through a year asks for many, and only the
// last ones are still on the screen.
constexpr std::size_t MaxWanted = 8;

} // namespace

HistoryModel::HistoryModel(QObject* parent)
    : QAbstractTableModel(parent), window_(std::make_shared<const THistoryWindow>()),
      read_(std::make_unique<BackgroundTask<HistoryPageRead>>()) {}

HistoryModel::~HistoryModel() = default;

void HistoryModel::Show(std::shared_ptr<THistoryReader> reader, THistoryTable table) {
    beginResetModel();
    // The read under way is cancelled and the queue forgotten before the reader and window are
    // replaced.
    read_->Cancel();
    wanted_.clear();
    cache_.Clear();
    failed_ = false;
    reader_ = std::move(reader);
    window_ = std::move(table.Window);
    // The first page arrives with the table, so page 0 is cached without a read; an empty window
    // caches nothing.
    if (window_->Count() > 0) {
        cache_.Put(0, std::make_shared<const THistoryRows>(
                          std::make_shared<const TStoredEntries>(std::move(table.FirstPage))));
    }
    endResetModel();
}

std::shared_ptr<const TJournalRows> HistoryModel::Rows() const {
    return std::make_shared<const THistoryWindowRows>(reader_, window_);
}

bool HistoryModel::Reading() const {
    return read_->Running() || !wanted_.empty();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(window_->Count());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : JournalColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const std::size_t page = THistoryWindow::PageOf(row);
    const THistoryRows* rows = cache_.Find(page);
    // A page not yet cached answers with empty cells for now; dataChanged fills them once it has
    // been read.
    if (rows == nullptr) {
        Want(page);
        return {};
    }
    return JournalCellData(*rows, row - THistoryWindow::FirstRow(page), index.column(), role);
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return JournalHeaderData(section, orientation, role);
}

void HistoryModel::Want(std::size_t page) const {
    if (failed_ || !reader_) {
        return;
    }
    // A page asked for again moves to the back, to be read next. When the queue is full, the
    // oldest request is dropped, so a ninth distinct page pushes out the first.
    const auto known = std::find(wanted_.begin(), wanted_.end(), page);
    if (known != wanted_.end()) {
        wanted_.erase(known);
    } else if (wanted_.size() >= MaxWanted) {
        // Long off the screen; should it come back, drawing it asks again.
        wanted_.erase(wanted_.begin());
    }
    wanted_.push_back(page);
    // Only one read runs at a time; OnPageRead starts the next one.
    if (!read_->Running()) {
        ReadNext();
    }
}

void HistoryModel::ReadNext() const {
    // Pages that were cached meanwhile are dropped from the back before one is chosen.
    while (!wanted_.empty() && cache_.Find(wanted_.back()) != nullptr) {
        wanted_.pop_back();
    }
    if (wanted_.empty()) {
        return;
    }
    const std::size_t page = wanted_.back();
    wanted_.pop_back();
    // The view asks from its const data(); the answer changes the model.
    auto* self = const_cast<HistoryModel*>(this);
    read_->Start(
        [reader = reader_, window = window_, page](const TaskToken& token) {
            HistoryPageRead read;
            read.Page = page;
            try {
                read.Rows = std::make_shared<const TStoredEntries>(
                    reader->Page(*window, page, &token.Flag()));
            } catch (const std::exception& error) {
                read.Error = QString::fromLocal8Bit(error.what());
            }
            return read;
        },
        [self](const HistoryPageRead& read) { self->OnPageRead(read); });
}

void HistoryModel::OnPageRead(const HistoryPageRead& read) {
    // Any error ends reading for this table: failed_ makes Want ignore requests until Show clears
    // it.
    if (!read.Error.isEmpty()) {
        failed_ = true;
        wanted_.clear();
        emit ReadFailed(read.Error);
        return;
    }
    cache_.Put(read.Page, std::make_shared<const THistoryRows>(read.Rows));
    const auto first = static_cast<int>(THistoryWindow::FirstRow(read.Page));
    // The range spans the page's actual rows: a page starting at row 200 that holds 37 rows gives
    // 200..236.
    const auto last = first + static_cast<int>(window_->RowsOn(read.Page)) - 1;
    emit dataChanged(index(first, 0), index(last, JournalColumnCount - 1));
    ReadNext();
}

} // namespace korvinta
