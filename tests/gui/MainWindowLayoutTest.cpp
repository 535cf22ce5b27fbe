// The main window as the operator first sees it: captions, object names, columns, panels, menu.

#include "WindowFixture.h"
#include "gui/HistoryPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace korvinta::test {
namespace {

// Opens the window over one known serial port, so the contents of the port list are fixed for
// every test here.
class MainWindowLayoutTest : public WindowTest {
protected:
    void SetUp() override {
        // The port list shows this device and then "TCP/IP", as InitialStateOfTheControls checks.
        UsePorts({"/dev/ttyUSB0"});
        OpenWindow();
    }
};

TEST_F(MainWindowLayoutTest, CaptionsAreTheProgramsOwn) {
    // Pairs an object name with its expected caption. The same shape serves labels, buttons and
    // menu actions.
    struct Caption {
        const char* Name;
        const char* Text;
    };
    const Caption labels[] = {
        {"LabelCOMPortName", "Подключаться через:"},
        {"LabelBaudRate", "Скорость (бит/с):"},
        {"LabelDataBits", "Биты данных:"},
        {"LabelParity", "Чётность:"},
        {"LabelStopBits", "Стоповые биты:"},
        {"LabelModBusAddress", "ModBus-адрес:"},
        {"LabelHost", "Хост:"},
        {"LabelPort", "Порт:"},
        {"LabelConditioners", "Параметры кондиционеров"},
        {"LabelController", "Параметры СРК"},
        {"LabelSwitchingPeriod", "Период переключения:"},
        {"LabelLimitingTemperature", "Предельная температура:"},
        {"LabelTemperatures", "Показания температуры"},
        {"LabelInternalSensor", "Внутренний датчик:"},
        {"LabelExternalSensor", "Внешний датчик:"},
    };
    for (const Caption& caption : labels) {
        // The object name is streamed into the failure message, so a failing check names the
        // widget.
        EXPECT_EQ(Find<QLabel>(caption.Name)->text().toStdString(), caption.Text) << caption.Name;
    }
    const Caption buttons[] = {{"BConnect", "Подключиться"},
                               {"BDisconnect", "Отключиться"},
                               {"BRegisterClear", "Очистить журнал"},
                               {"BRegisterSave", "Сохранить журнал"}};
    for (const Caption& caption : buttons) {
        EXPECT_EQ(Find<QPushButton>(caption.Name)->text().toStdString(), caption.Text)
            << caption.Name;
    }
    const Caption actions[] = {{"MIExit", "Выход"},
                               {"MIConfig", "Настройки программы"},
                               {"MIParam", "Изменение параметров СРК"},
                               {"MIAbout", "О программе"}};
    for (const Caption& caption : actions) {
        EXPECT_EQ(Find<QAction>(caption.Name)->text().toStdString(), caption.Text) << caption.Name;
    }
    std::vector<std::string> menus;
    // Reads the top-level menus in menu-bar order.
    for (const QAction* menu : Find<QMenuBar>("MainMenu1")->actions()) {
        menus.push_back(menu->text().toStdString());
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"Файл", "Инструменты", "Справка"}));

    EXPECT_EQ(window_->windowTitle().toStdString(), "Корвинта");
    EXPECT_EQ(Find<QGroupBox>("GroupBox1")->title().toStdString(), "Параметры подключения");
    auto* pages = Find<QTabWidget>("PageControl1");
    // ASSERT rather than EXPECT, because tabText below reads indexes 0 to 3.
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0).toStdString(), "Параметры");
    EXPECT_EQ(pages->tabText(1).toStdString(), "Журнал");
    EXPECT_EQ(pages->tabText(2).toStdString(), "История");
    EXPECT_EQ(pages->tabText(3).toStdString(), "Обмен");
    // The "Параметры" page is the one shown first.
    EXPECT_EQ(pages->currentIndex(), 0);
}

// The first window comes up without the history page's chart and first read: the page is built
// when the operator first looks at it.
TEST_F(MainWindowLayoutTest, HistoryPageIsBuiltWhenFirstShown) {
    auto* pages = Find<QTabWidget>("PageControl1");
    // Before the tab is selected, the window has no HistoryPage among its descendants.
    EXPECT_EQ(window_->findChild<HistoryPage*>(), nullptr);
    pages->setCurrentIndex(2);
    auto* page = window_->findChild<HistoryPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    pages->setCurrentIndex(0);
    // Leaving the tab and coming back reuses the page, so there is still exactly one.
    pages->setCurrentIndex(2);
    EXPECT_EQ(window_->findChildren<HistoryPage*>().size(), 1);
}

// At the window's size no caption, field or button of the history page is cut, whichever span
// is chosen (the dates are enabled for "Период" only).
TEST_F(MainWindowLayoutTest, HistoryPageControlsFit) {
    Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
    auto* page = window_->findChild<HistoryPage*>();
    ASSERT_NE(page, nullptr);
    auto* spans = page->findChild<QComboBox*>(QStringLiteral("CBHistorySpan"));
    ASSERT_NE(spans, nullptr);
    // Tries every span. processEvents lets the layout settle after the dates are enabled or
    // disabled, before any width is read.
    for (int span = 0; span < spans->count(); ++span) {
        spans->setCurrentIndex(span);
        QApplication::processEvents();
        SCOPED_TRACE(spans->currentText().toStdString());
        for (QWidget* control : page->findChildren<QWidget*>()) {
            // Only visible labels, buttons, combo boxes and date fields are checked, and
            // LHistoryState is left out. Each must be at least as wide as its size hint: a width
            // of 80 against a hint of 95 fails, naming the object and its class.
            const bool fixedText = qobject_cast<QLabel*>(control) != nullptr ||
                                   qobject_cast<QAbstractButton*>(control) != nullptr ||
                                   qobject_cast<QComboBox*>(control) != nullptr ||
                                   qobject_cast<QDateEdit*>(control) != nullptr;
            if (fixedText && control->isVisible() &&
                control->objectName() != QStringLiteral("LHistoryState")) {
                EXPECT_GE(control->width(), control->sizeHint().width())
                    << control->objectName().toStdString() << " "
                    << control->metaObject()->className();
            }
        }
    }
}

TEST_F(MainWindowLayoutTest, InitialStateOfTheControls) {
    EXPECT_TRUE(Find<QPushButton>("BConnect")->isEnabled());
    // Connect is the default button, so Enter presses it.
    EXPECT_TRUE(Find<QPushButton>("BConnect")->isDefault());
    EXPECT_FALSE(Find<QPushButton>("BDisconnect")->isEnabled());
    // Changing the controller's parameters is disabled until a connection is made.
    EXPECT_FALSE(Find<QAction>("MIParam")->isEnabled());
    for (const char* name :
         {"SwitchingPeriod", "LimitingTemperature", "InternalSensor", "ExternalSensor"}) {
        // The value labels start hidden and empty.
        EXPECT_FALSE(Find<QLabel>(name)->isVisible()) << name;
        EXPECT_TRUE(Find<QLabel>(name)->text().isEmpty()) << name;
    }
    for (const char* name :
         {"LabelNetworkMode", "CBNetworkMode", "LabelHost", "EHost", "LabelPort", "EPort"}) {
        EXPECT_FALSE(Find(name)->isVisible()) << name;
    }
    // Returns every entry of a combo box together with its current text.
    const auto items = [this](const char* name) {
        std::vector<std::string> texts;
        auto* box = Find<QComboBox>(name);
        for (int i = 0; i < box->count(); ++i) {
            texts.push_back(box->itemText(i).toStdString());
        }
        return std::make_pair(texts, box->currentText().toStdString());
    };
    using Items = std::pair<std::vector<std::string>, std::string>;
    EXPECT_EQ(items("CBBaudRate"),
              (Items{{"1200", "2400", "4800", "9600", "19200", "38400"}, "9600"}));
    EXPECT_EQ(items("CBDataBits"), (Items{{"5", "6", "7", "8"}, "8"}));
    EXPECT_EQ(items("CBParity"), (Items{{"нет"}, "нет"}));
    EXPECT_EQ(items("CBStopBits"), (Items{{"1", "2"}, "1"}));
    // The port given to UsePorts comes first, then "TCP/IP".
    EXPECT_EQ(items("CBCOMPortName"), (Items{{"/dev/ttyUSB0", "TCP/IP"}, "/dev/ttyUSB0"}));
    auto* address = Find<QSpinBox>("SEModBusAddress");
    // The ModBus address ranges from 1 to 100 and starts at 1.
    EXPECT_EQ(address->minimum(), 1);
    EXPECT_EQ(address->maximum(), 100);
    EXPECT_EQ(address->value(), 1);
}

TEST_F(MainWindowLayoutTest, EveryFieldIsNamedByItsCaption) {
    const std::pair<const char*, const char*> buddies[] = {
        {"LabelCOMPortName", "CBCOMPortName"},
        {"LabelBaudRate", "CBBaudRate"},
        {"LabelDataBits", "CBDataBits"},
        {"LabelParity", "CBParity"},
        {"LabelStopBits", "CBStopBits"},
        {"LabelModBusAddress", "SEModBusAddress"},
        {"LabelNetworkMode", "CBNetworkMode"},
        {"LabelHost", "EHost"},
        {"LabelPort", "EPort"}};
    for (const auto& [label, field] : buddies) {
        // Each label's buddy is its field, so the label's mnemonic moves focus to that field.
        EXPECT_EQ(Find<QLabel>(label)->buddy(), Find(field)) << label;
    }
}

// No caption of the connection fields is cut, and no field's current text, whichever link and
// protocol is chosen (the network rows are shown and hidden by the choice).
TEST_F(MainWindowLayoutTest, ConnectionFieldsFitEveryChoice) {
    // Goes through every combination of link and protocol. The choices show and hide the network
    // rows, so the widths are read only after processEvents.
    auto* ports = Find<QComboBox>("CBCOMPortName");
    auto* modes = Find<QComboBox>("CBNetworkMode");
    for (int port = 0; port < ports->count(); ++port) {
        ports->setCurrentIndex(port);
        for (int mode = 0; mode < modes->count(); ++mode) {
            modes->setCurrentIndex(mode);
            SCOPED_TRACE(ports->currentText().toStdString() + " / " +
                         modes->currentText().toStdString());
            QApplication::processEvents();
            // Only the direct children of the connection group box are checked.
            const QList<QWidget*> fields =
                Find("GroupBox1")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (QWidget* field : fields) {
                if (field->isVisible() && (qobject_cast<QLabel*>(field) != nullptr ||
                                           qobject_cast<QComboBox*>(field) != nullptr)) {
                    // Here the bound is minimumSizeHint, which is looser than the size hint used
                    // for the history page.
                    EXPECT_GE(field->width(), field->minimumSizeHint().width())
                        << field->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(MainWindowLayoutTest, AirConditionerTable) {
    auto* table = Find<QTableWidget>("LVConditioner");
    // The sizes are asserted before any cell is indexed.
    ASSERT_EQ(table->columnCount(), 10);
    ASSERT_EQ(table->rowCount(), 7);
    // Column 0 holds the row captions: it has no header text and is at least 100 wide.
    EXPECT_TRUE(table->horizontalHeaderItem(0)->text().isEmpty());
    EXPECT_GE(table->columnWidth(0), 100);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(table->horizontalHeaderItem(n)->text().toStdString(),
                  "Кондиционер " + std::to_string(n));
        // Conditioners 1 to 3 are shown and 4 to 9 are hidden. For example, n = 4 must be hidden
        // and n = 3 shown.
        EXPECT_EQ(table->isColumnHidden(n), n >= 4);
        table->setColumnHidden(n, false); // a hidden column reports no width
        EXPECT_EQ(table->columnWidth(n), 140);
    }
    const char* rows[] = {"Состояние:",  "Режим работы:", "Скорость:", "Температура:",
                          "Код ошибки:", "Физ. адрес:",   "Наработка:"};
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(table->item(row, 0)->text().toStdString(), rows[row]);
        for (int column = 0; column < 10; ++column) {
            // Every cell, the caption column included, has the background (166, 202, 240).
            EXPECT_EQ(table->item(row, column)->background().color(), QColor(166, 202, 240));
            if (column > 0) {
                EXPECT_TRUE(table->item(row, column)->text().isEmpty());
            }
        }
    }
}

TEST_F(MainWindowLayoutTest, JournalColumns) {
    auto* list = Find<JournalListView>("LVRegister");
    QAbstractItemModel& model = *list->model();
    // 13 columns: time, event, nine conditioners and two temperatures.
    ASSERT_EQ(model.columnCount(), 13);
    std::vector<std::string> captions;
    for (int column = 0; column < 13; ++column) {
        captions.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Дата / Время", "Событие", "Кондиционер 1", "Кондиционер 2",
                            "Кондиционер 3", "Кондиционер 4", "Кондиционер 5", "Кондиционер 6",
                            "Кондиционер 7", "Кондиционер 8", "Кондиционер 9",
                            "Температура предельная", "Температура по датчику"}));
    EXPECT_EQ(list->horizontalHeader()->sectionSize(0), 130);
    EXPECT_EQ(list->horizontalHeader()->sectionSize(1), 200);
    for (int column = 2; column <= 10; ++column) {
        // Columns 2 to 4 (conditioners 1 to 3) are shown and 5 to 10 are hidden, which matches the
        // three visible columns of the conditioner table.
        EXPECT_EQ(list->isColumnHidden(column), column >= 5) << column;
    }
    EXPECT_GE(list->horizontalHeader()->sectionSize(2), 100);
}

TEST_F(MainWindowLayoutTest, StatusBarPanels) {
    // Of the four panels, only panel 1 has text at start.
    EXPECT_EQ(PanelText(0), "");
    EXPECT_EQ(PanelText(1), "Звук: ВКЛ");
    EXPECT_EQ(PanelText(2), "");
    EXPECT_EQ(PanelText(3), "");
    // Panels 0, 1 and 3 have fixed widths. Panel 2 is only checked for right alignment.
    EXPECT_EQ(Find<QLabel>("StatusPanel0")->width(), 280);
    EXPECT_EQ(Find<QLabel>("StatusPanel1")->width(), 85);
    EXPECT_EQ(Find<QLabel>("StatusPanel3")->width(), 50);
    EXPECT_TRUE(Find<QLabel>("StatusPanel2")->alignment() & Qt::AlignRight);
}

TEST_F(MainWindowLayoutTest, WindowSize) {
    // The minimum size is at least 1000 by 500, and the window opens exactly 1000 wide.
    EXPECT_GE(window_->minimumWidth(), 1000);
    EXPECT_GE(window_->minimumHeight(), 500);
    EXPECT_EQ(window_->width(), 1000);
}

} // namespace
} // namespace korvinta::test
