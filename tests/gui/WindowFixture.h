/*
 * Gives each test a temporary folder holding its settings file, alarm path and journal store, and
 * a main window built on those paths with a sound recorder made from soundCalls_. UsePorts swaps
 * the global serial port list for a fixed one, and TearDown clears it after destroying the window.
 * The other helpers find child widgets by object name, read the journal model and the status
 * labels, and serve the event loop while a test waits or must answer a modal box.
 */
#pragma once

// A main window on a settings file of the test's own, with the serial ports the test chooses.

#include "app/SoundRecorder.h"
#include "gui/JournalListView.h"
#include "gui/JournalModel.h"
#include "gui/MainWindow.h"
#include "platform/FileText.h"
#include "platform/SerialPortList.h"
#include "platform/TempFolder.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvinta::test {

// A port list that holds exactly the names given.
class FixedPortList final : public TSerialPortList {
public:
    explicit FixedPortList(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> PortNames() const override { return names_; }

private:
    std::vector<std::string> names_;
};

class WindowTest : public ::testing::Test {
protected:
    // The window is destroyed while the test's port list is still installed; the global list is
    // then cleared so the next test does not inherit it.
    void TearDown() override {
        window_.reset();
        SetSerialPortList(nullptr);
    }

    std::filesystem::path SettingsPath() const { return folder_.Path() / "korvinta.ini"; }
    std::string AlarmFile() const { return (folder_.Path() / "alarm.wav").string(); }

    void WriteSettingsFile(const std::string& text) const { WriteFileText(SettingsPath(), text); }
    std::string ReadSettingsFile() const { return ReadFileText(SettingsPath()); }

    void UsePorts(std::vector<std::string> names) {
        SetSerialPortList(std::make_shared<const FixedPortList>(std::move(names)));
    }

    // The journal store is the test's own too, never the user's.
    std::filesystem::path StorePath() const { return folder_.Path() / "data" / "journal.sqlite3"; }

    // Replaces any window an earlier call made; an empty storePath means the store inside the
    // test's folder.
    TForm1& OpenWindow(const std::filesystem::path& storePath = {}) {
        window_ = std::make_unique<TForm1>(SettingsPath(), AlarmFile(),
                                           storePath.empty() ? StorePath() : storePath,
                                           std::make_unique<TSoundRecorder>(soundCalls_));
        window_->show();
        return *window_;
    }

    // A missing widget fails the test but still returns nullptr, so the helpers below that
    // dereference the result need the name to exist.
    template <class T = QWidget> T* Find(const char* name) const {
        T* widget = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QAbstractItemModel& Journal() const { return *Find<JournalListView>("LVRegister")->model(); }
    int JournalCount() const { return Journal().rowCount(); }
    std::string JournalCell(int row, int column) const {
        return Journal().index(row, column).data().toString().toStdString();
    }
    // The event texts, newest first.
    std::vector<std::string> JournalEvents() const {
        std::vector<std::string> events;
        for (int row = 0; row < JournalCount(); ++row) {
            events.push_back(JournalCell(row, 1));
        }
        return events;
    }
    std::string PanelText(int index) const {
        // Panels are found by object name, so index 2 looks up "StatusPanel2".
        const std::string name = "StatusPanel" + std::to_string(index);
        return Find<QLabel>(name.c_str())->text().toStdString();
    }

    // Runs the event loop until done() holds; false when it did not within the time.
    static bool ServeUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // done() is checked before any event is served, so a condition that already holds returns
        // at once; each round serves events for at most 20 ms and then sleeps 5 ms.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Closes the message box that the next step opens, answering it with its default button.
    static void AcceptNextMessageBox(std::string* text = nullptr) {
        // The zero-delay timer fires from the next event loop that runs, which is the modal box's
        // own, so this must be called before the step that opens the box. When no modal widget is
        // active at that point, it does nothing, and `text`, if given, must outlive that moment.
        QTimer::singleShot(0, [text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (text != nullptr) {
                    *text = box->text().toStdString();
                }
                box->accept();
            }
        });
    }

    // Members are destroyed in reverse order, so the window goes before soundCalls_ and before the
    // folder that holds its files.
    TempFolder folder_;
    std::vector<std::string> soundCalls_;
    std::unique_ptr<TForm1> window_;
};

} // namespace korvinta::test
