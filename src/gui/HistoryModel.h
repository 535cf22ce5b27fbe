#pragma once

// The history table's model: a window over the journal store, shown as the journal list shows its
// own rows. Only the rows drawn are read: a row whose page is not kept shows empty while its page
// is read on a pool thread, one page at a time, the pages drawn last first; a bounded cache keeps
// the pages read. Lives on the GUI thread.

#include "app/HistoryPageCache.h"
#include "app/HistoryQuery.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <memory>
#include <vector>

namespace korvinta {

struct HistoryPageRead;
template <class Result> class BackgroundTask;

class HistoryModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject* parent = nullptr);
    // A page still being read is dropped.
    ~HistoryModel() override;

    // Shows `table`, whose other pages `reader` reads (none for an empty table).
    void Show(std::shared_ptr<THistoryReader> reader, THistoryTable table);
    // All the rows shown, for saving: read page by page on the thread that writes them.
    std::shared_ptr<const TJournalRows> Rows() const;
    // A page is waiting or being read.
    bool Reading() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A page could not be read; told once for a table, and no page is read after it.
    void ReadFailed(const QString& reason);

private:
    void Want(std::size_t page) const;
    void ReadNext() const;
    void OnPageRead(const HistoryPageRead& read);

    std::shared_ptr<THistoryReader> reader_;
    std::shared_ptr<const THistoryWindow> window_;
    // data() is const to the view, yet a row drawn asks for its page.
    mutable THistoryPageCache cache_;
    mutable std::vector<std::size_t> wanted_; // the page drawn last at the back
    bool failed_ = false;
    const std::unique_ptr<BackgroundTask<HistoryPageRead>> read_;
};

} // namespace korvinta
