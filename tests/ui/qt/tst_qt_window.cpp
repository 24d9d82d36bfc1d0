// SPDX-License-Identifier: Apache-2.0
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/qt/elided_label.hpp"
#include "ui/qt/qt_translation.hpp"
#include "ui/qt/qt_window.hpp"
#include "ui/qt/side_panel.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "support/fault_fs.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <sys/stat.h>

namespace {

// Two roots in a temporary folder and the window drawn on them.
class Fixture {
public:
    // Makes only the two empty roots. A test adds its files between construction and open(), so
    // that the first listing already holds them.
    Fixture()
    {
        std::filesystem::create_directories(left());
        std::filesystem::create_directories(right());
    }

    std::string left(const std::string& relative = "") const { return at("left", relative); }
    // Where the window saves its roots: config/ of the temporary folder.
    FileUtils::ConfigLocation settings() const
    {
        // The constructor does not make config/, so a window opened on a new fixture finds nothing
        // saved there.
        return {folder_.filePath("config").toStdString(), folder_.filePath("config/directories.json").toStdString()};
    }
    std::string right(const std::string& relative = "") const { return at("right", relative); }

    // Takes a full path, as left() and right() return it, and makes the parent folders first
    // because ofstream does not. The size decides how many 'z' bytes are written, so two files
    // made with one size have equal content.
    static void make(const std::string& path, std::size_t size = 0)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'z');
    }

    // Builds the window and returns once its first marking pass has ended, so tests start from
    // settled rows. The fixture keeps ownership: the reference is valid only as long as the
    // fixture lives.
    QtWindow& open()
    {
        root_ = std::make_unique<QMainWindow>();
        window_ = std::make_unique<QtWindow>(root_.get(), RootPair{left(), right()}, settings());
        // qWaitFor runs the event loop between its checks, which lets the pass's results reach the
        // window. The end needs a listing that has arrived, a first row without its "..." (or no
        // rows), and the idle status both in the drawn label and in the logic's panel, since the
        // label can lag behind the panel.
        const bool marked = QTest::qWaitFor(
            [this] {
                const QListWidget* rows = window_->side(SideId::left).listbox;
                return window_->logic().list_generation() > 0 && window_->status_label->text() == "A l'arrêt" &&
                       (rows->count() == 0 || !rows->item(0)->text().startsWith("...")) &&
                       window_->logic().panel_state().status == "A l'arrêt";
            },
            10000);
        // Checked in release builds too (Q_ASSERT is compiled out there).
        if (!marked) {
            // qFail records the failure but does not leave this function, so the caller still gets
            // the window and the test runs on.
            QTest::qFail("the window's first marking pass did not end", __FILE__, __LINE__);
        }
        return *window_;
    }

    // Gaps are rows too and come back as empty strings, so a position in one list can be compared
    // with the same position in the other.
    static QStringList rows(const QListWidget* listbox)
    {
        QStringList texts;
        for (int i = 0; i < listbox->count(); ++i) {
            texts.append(listbox->item(i)->text());
        }
        return texts;
    }

    // A list receives its mouse events through the viewport, and visualItemRect is in viewport
    // coordinates. The row must exist and be scrolled into view, or the click lands on something
    // else.
    static void click_row(QListWidget* listbox, int row)
    {
        QTest::mouseClick(listbox->viewport(), Qt::LeftButton, {}, listbox->visualItemRect(listbox->item(row)).center());
    }

private:
    // An empty relative path gives the root without a trailing slash, the form that the window's
    // path labels are compared with.
    std::string at(const char* side, const std::string& relative) const
    {
        const std::string base = folder_.filePath(side).toStdString();
        return relative.empty() ? base : base + "/" + relative;
    }

public:
    // The window's next mirror waits at its first write until release().
    void hold_mirror()
    {
        window_->logic().mirror_options.on_action = [this](const FileSync::PlannedAction&) {
            std::unique_lock lock(hold_mutex_);
            held_ = true;
            hold_changed_.wait(lock, [this] { return released_; });
        };
    }
    bool held()
    {
        const std::lock_guard lock(hold_mutex_);
        return held_;
    }
    void release()
    {
        {
            const std::lock_guard lock(hold_mutex_);
            released_ = true;
        }
        hold_changed_.notify_all();
    }
    ~Fixture()
    {
        release(); // a held mirror cannot hear the window's stop
    }

private:
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    bool held_ = false;
    bool released_ = false;
    // Members are destroyed in reverse order: first the window object, then the QMainWindow it was
    // given as a bare pointer, and last the temporary folder with the files they used.
    QTemporaryDir folder_;
    std::unique_ptr<QMainWindow> root_;
    std::unique_ptr<QtWindow> window_;
};

QColor text_colour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class tst_QtWindow : public QObject {
    Q_OBJECT

private slots:
    // A left folder whose entries cannot be asked about (a failing drive):
    // the first marking pass marks its row different and the window stays
    // up. The tree check's failing question once ended the program here, at
    // every start with that pair saved.
    void a_folder_whose_entries_cannot_be_asked_about_is_marked_different()
    {
        QTemporaryDir disk;
        const std::string backing = disk.filePath("backing").toStdString();
        const std::string work = disk.filePath("work").toStdString();
        std::filesystem::create_directories(backing);
        std::filesystem::create_directories(work);
        Fixture fixture;
        zembrill_test::FaultFs fs;
        if (fs.mount(backing, fixture.left(), work) != zembrill_test::FaultFs::Mounted::yes) {
            if (qEnvironmentVariable("CI") == "true" && ::geteuid() == 0 && std::filesystem::exists("/dev/fuse")) {
                QFAIL(("the failing disk could not be mounted: " + fs.why()).c_str());
            }
            QSKIP("skipped: no FUSE");
        }
        fixture.make(backing + "/Photos/a.jpg", 4);
        fixture.make(fixture.right("Photos/a.jpg"), 4);
        fixture.make(backing + "/b.txt", 1);
        fixture.make(fixture.right("b.txt"), 1);
        fs.set({"getattr Photos/a.jpg errno=EIO"});
        QtWindow& window = fixture.open();
        QCOMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"○ Photos/", "■ b.txt"}));
        fs.clear();
        window.root->close();
    }

    void draws_the_window_at_rest()
    {
        Fixture fixture;
        fixture.make(fixture.left("a.txt"), 1);
        fixture.make(fixture.right("b.txt"), 1);
        QtWindow& window = fixture.open();
        QCOMPARE(window.root->windowTitle(), QStringLiteral("Zembrill - Velmoranth"));
        QCOMPARE(window.side(SideId::left).button->text(), QStringLiteral("Changer de directory"));
        QCOMPARE(window.side(SideId::left).label->full_text().toStdString(), fixture.left() + "...");
        // Each file is on one side only, so there are two rows, each with a gap opposite. The ○
        // shows that the pass has marked them as not the same.
        QCOMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"○ a.txt", ""}));
        QCOMPARE(Fixture::rows(window.side(SideId::right).listbox), QStringList({"", "○ b.txt"}));
        QCOMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        QCOMPARE(window.stats_compare_label->text(), QStringLiteral("\n\n"));
        QCOMPARE(window.stats_sync_label->text(), QStringLiteral("\n\n\n\n"));
        QCOMPARE(window.files_progress_bar->maximum(), 100);
        QCOMPARE(window.size_progress_bar->value(), 0);
        QCOMPARE(window.stats_sync_button->text(), QStringLiteral("Synchroniser"));
    }

    // One selection for both lists; a press on the selected row counts again.
    void a_click_selects_one_row_of_both_lists()
    {
        Fixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 4);
        fixture.make(fixture.right("Photos/b.jpg"), 4);
        QtWindow& window = fixture.open();
        QListWidget* left = window.side(SideId::left).listbox;
        QListWidget* right = window.side(SideId::right).listbox;
        Fixture::click_row(left, 0);
        QCOMPARE(window.stats_first_path_label->full_text().toStdString(), fixture.left("Photos/"));
        // The path label is set during the click, but this colour comes later through the event
        // loop, hence the retrying compare. Waiting for it also lets the first count report before
        // compare_id is read.
        QTRY_COMPARE(text_colour(window.stats_second_path_label), QColor(Qt::darkGreen));
        const std::uint64_t first = window.logic().compare_id.load();
        Fixture::click_row(left, 0);
        // The row was already selected, so no selection change can start this count: the press
        // itself must, and exactly once.
        QCOMPARE(window.logic().compare_id.load(), first + 1);
        Fixture::click_row(right, 0);
        QVERIFY(left->selectedItems().isEmpty());
        QVERIFY(right->item(0)->isSelected());
        QCOMPARE(window.logic().selection()->side, SideId::right);
    }

    // The highlighted row is the selection: a click on the empty space below
    // the rows, or Ctrl+click on the selected row, leaves both as they were.
    void the_highlight_stays_the_selection()
    {
        Fixture fixture;
        fixture.make(fixture.left("a.txt"), 1);
        fixture.make(fixture.left("b.txt"), 1);
        QtWindow& window = fixture.open();
        QListWidget* left = window.side(SideId::left).listbox;
        Fixture::click_row(left, 1);
        QVERIFY(left->item(1)->isSelected());
        // Two rows leave the bottom of the list free, so a point 4 pixels above the edge hits no
        // item. The next check confirms this, as the click would prove nothing if it landed on a
        // row.
        const QPoint below_rows(left->viewport()->width() / 2, left->viewport()->height() - 4);
        QVERIFY(left->itemAt(below_rows) == nullptr);
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, below_rows);
        QVERIFY(left->item(1)->isSelected());
        // In a Qt list that allows one selection, Ctrl+click on the selected row normally
        // deselects it, which would leave a selection in the logic with no highlight.
        QTest::mouseClick(left->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          left->visualItemRect(left->item(1)).center());
        QVERIFY(left->item(1)->isSelected());
        QCOMPARE(left->selectedItems().size(), 1);
        QCOMPARE(window.logic().selection()->item, std::string("b.txt"));
    }

    void one_wheel_notch_moves_both_lists_one_row()
    {
        Fixture fixture;
        for (int i = 0; i < 60; ++i) {
            fixture.make(fixture.left("file" + std::to_string(100 + i)), 1);
            fixture.make(fixture.right("file" + std::to_string(100 + i)), 1);
        }
        QtWindow& window = fixture.open();
        QListWidget* right = window.side(SideId::right).listbox;
        const QPointF centre = right->viewport()->rect().center();
        // Qt counts 120 for one notch of a common wheel, so -360 is worth three, yet both lists
        // must move by one row. The event of +120 further down brings them back to 0.
        QWheelEvent down(centre, right->viewport()->mapToGlobal(centre), {}, {0, -360}, Qt::NoButton, {},
                         Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the scroll bars can be read on the next line
        // without waiting.
        QVERIFY(QCoreApplication::sendEvent(right->viewport(), &down));
        QCOMPARE(window.side(SideId::left).listbox->verticalScrollBar()->value(), 1);
        QCOMPARE(right->verticalScrollBar()->value(), 1);
        QWheelEvent up(centre, right->viewport()->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {},
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(right->viewport(), &up);
        QCOMPARE(window.side(SideId::left).listbox->verticalScrollBar()->value(), 0);
    }

    // Whatever scrolls one list scrolls the other: the rows stay side by side.
    void keys_scroll_both_lists_data()
    {
        // The side is an index into the test's lists array: 0 is left and 1 is right.
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("End, left") << 0 << QList<int>{Qt::Key_End};
        QTest::newRow("End then Home, right") << 1 << QList<int>{Qt::Key_End, Qt::Key_Home};
        // The first Page Down goes to the last row shown, the second scrolls.
        QTest::newRow("Page Down twice, right") << 1 << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown};
        QTest::newRow("Page Down twice then Page Up, left") << 0
                                                            << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown,
                                                                          Qt::Key_PageUp};
        // Round brackets make a list of 40 equal keys, where braces would make a list of two
        // numbers. From row 0 the presses reach row 40 of 100, which scrolls only if fewer rows
        // than that fit in the list.
        QTest::newRow("Down past the last row shown, left") << 0 << QList<int>(40, Qt::Key_Down);
    }

    void keys_scroll_both_lists()
    {
        QFETCH(int, side);
        QFETCH(QList<int>, keys);
        Fixture fixture;
        for (int i = 0; i < 100; ++i) {
            fixture.make(fixture.left("file" + std::to_string(100 + i)), 1);
            fixture.make(fixture.right("file" + std::to_string(100 + i)), 1);
        }
        QtWindow& window = fixture.open();
        QListWidget* lists[] = {window.side(SideId::left).listbox, window.side(SideId::right).listbox};
        QListWidget* pressed = lists[side];
        // The click makes row 0 the current one, so the keys start from the top.
        Fixture::click_row(pressed, 0);
        pressed->setFocus();
        int moved = 0;
        // The two lists are compared after every key, not only at the end. The largest scroll
        // value is kept because End then Home finishes at 0 again, which would look as if nothing
        // had scrolled.
        for (const int key : keys) {
            QTest::keyClick(pressed, static_cast<Qt::Key>(key));
            QCOMPARE(lists[1 - side]->verticalScrollBar()->value(), pressed->verticalScrollBar()->value());
            moved = std::max(moved, pressed->verticalScrollBar()->value());
        }
        QVERIFY(moved > 0); // the keys did scroll
    }

    // A name may hold "<" or a tag: no label ever reads it as rich text.
    void names_are_drawn_as_plain_text()
    {
        Fixture fixture;
        fixture.make(fixture.left("<b>x & <br>y"), 1);
        QtWindow& window = fixture.open();
        QCOMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"○ <b>x & <br>y"}));
        Fixture::click_row(window.side(SideId::left).listbox, 0);
        QVERIFY(window.stats_first_path_label->full_text().endsWith(QStringLiteral("<b>x & <br>y")));
        // findChildren searches the whole widget tree, so a label added to the window later is
        // held to the same rule.
        for (const QLabel* label : window.root->findChildren<QLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    // Long path and action lines are elided in the middle, the whole text in
    // the tooltip; the window keeps its width.
    void long_lines_keep_the_window_width()
    {
        Fixture fixture;
        const std::string name(200, 'n');
        fixture.make(fixture.left(name), 1);
        QtWindow& window = fixture.open();
        // Both widths are taken before any long text is set. A label that asked for the full width
        // of its text would raise the minimum and widen the window.
        const int minimum = window.root->minimumSizeHint().width();
        const int width = window.root->width();
        const std::string action = "Error with " + std::string(400, 'p') + "\nNo more disk space to copy (x)";
        window.logic().set_action(action);
        // Draws the panel now, so the test need not wait for the window to do it by itself.
        window.logic().apply_panel();
        Fixture::click_row(window.side(SideId::left).listbox, 0);
        // Lets the layout react to the new texts. Without it the widths below could still be the
        // old ones.
        QCoreApplication::processEvents();
        QCOMPARE(window.root->minimumSizeHint().width(), minimum);
        QCOMPARE(window.root->width(), width);
        QCOMPARE(window.stats_action_label->toolTip().toStdString(), action);
        // U+2026 is the ellipsis. Lines are elided one by one: the 400-letter line loses its
        // middle, while the short second line stays whole.
        QVERIFY(window.stats_action_label->text().contains(QChar(0x2026)));
        QVERIFY(window.stats_action_label->text().endsWith(QStringLiteral("\nNo more disk space to copy (x)")));
        QCOMPARE(window.stats_first_path_label->toolTip().toStdString(), fixture.left(name));
        QVERIFY(window.stats_first_path_label->text().size() < window.stats_first_path_label->full_text().size());
    }

    // The folder dialog speaks the window's language: Qt's own French texts.
    void the_folder_dialog_speaks_french()
    {
        // The translation has to be installed before the dialog is built, because its texts are
        // looked up as its widgets are made.
        QVERIFY(install_french_qt_texts(*QCoreApplication::instance()));
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // A native dialog has no Qt widgets inside, so findChild would find no button box to read.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.show();
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QStringList texts;
        for (const QAbstractButton* button : buttons->buttons()) {
            texts.append(button->text());
        }
        QVERIFY2(texts.contains(QStringLiteral("&Choisir")), qPrintable(texts.join(", ")));
        // The ampersand marks the shortcut letter. Cancel is accepted with or without it, and a
        // failure prints the texts that were found.
        QVERIFY2(texts.contains(QStringLiteral("Annuler")) || texts.contains(QStringLiteral("&Annuler")),
                 qPrintable(texts.join(", ")));
        dialog.close();
    }

    // The buttons: a folder choice draws the new root and rows, Synchroniser
    // mirrors the selected row and the bars and texts follow the panel.
    void the_buttons_choose_a_folder_and_mirror()
    {
        Fixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 4);
        fixture.make(fixture.right("other/Photos/old.jpg"), 1);
        QtWindow& window = fixture.open();
        const std::string chosen = fixture.right("other");
        // Stands in for the modal dialog, which would block the test. It holds chosen by
        // reference, so that string must outlive the click.
        window.choose_folder_dialog = [&](const QString&) { return QString::fromStdString(chosen); };
        // Read before the click, so that a higher number later proves the new root has been
        // listed.
        const std::uint64_t generation = window.logic().list_generation();
        QTest::mouseClick(window.side(SideId::right).button, Qt::LeftButton);
        // The label changes during the click, while the rows arrive only with the next listing, so
        // those are waited for.
        QCOMPARE(window.side(SideId::right).label->full_text().toStdString(), chosen + "...");
        QTRY_VERIFY(window.logic().list_generation() > generation);
        QTRY_COMPARE(Fixture::rows(window.side(SideId::right).listbox), QStringList({"○ Photos/"}));
        Fixture::click_row(window.side(SideId::left).listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QCOMPARE(window.logic().mirrors_started(), 1);
        // The left has a.jpg and the copy only old.jpg, so the row was ○. The mirror copies a.jpg,
        // and the pass that follows marks the row ■.
        QTRY_COMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"■ Photos/"}));
        QVERIFY(std::filesystem::exists(fixture.right("other/Photos/a.jpg")));
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        QCOMPARE(window.files_progress_bar->value(), 0);
    }

    // The versions box on the line below "Synchroniser", the dates box
    // beside it: its state is the logic's, a click is saved, and the mirror
    // then keeps what it deletes.
    void the_versions_box_keeps_what_the_mirror_deletes()
    {
        Fixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 4);
        fixture.make(fixture.right("Photos/old.jpg"), 1);
        QtWindow& window = fixture.open();
        QCheckBox* box = window.keep_versions_box;
        QCOMPARE(box->text(), QStringLiteral("Garder les versions (30 jours)"));
        QVERIFY(!box->isChecked());
        QCOMPARE(box->parentWidget(), window.stats_sync_button->parentWidget());
        QCOMPARE(box->geometry().center().y(), window.compare_times_box->geometry().center().y());
        QVERIFY(box->geometry().top() >= window.stats_sync_button->geometry().bottom());
        QVERIFY(window.compare_times_box->geometry().left() >= box->geometry().right());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(window.logic().keep_versions());
        QVERIFY(FileUtils::load_directories(fixture.settings()).keep_versions);

        Fixture::click_row(window.side(SideId::left).listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        const int list_height = window.side(SideId::left).listbox->height();
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        // The run folder holds Photos/ and old.jpg in it: two entries, as the
        // command line's `versions` counts them.
        const QString kept = QString::fromStdString("1 copied, 0 deleted, 0 skipped\n2 entries kept in versions in " +
                                                    fixture.right(".zembrill-versions/"));
        QTRY_VERIFY2(window.stats_action_label->full_text().startsWith(kept),
                     qPrintable(window.stats_action_label->full_text()));
        QApplication::processEvents();
        QCOMPARE(window.side(SideId::left).listbox->height(), list_height); // two lines fit where one was
        QVERIFY(!std::filesystem::exists(fixture.right("Photos/old.jpg")));
        QVERIFY(std::filesystem::is_directory(fixture.right(".zembrill-versions")));
        QTRY_COMPARE(Fixture::rows(window.side(SideId::right).listbox), QStringList({"■ Photos/"}));
    }

    // The dates box: a file of one size whose right copy is newer is marked
    // the same by sizes, and different once the box is ticked; saved.
    void the_dates_box_marks_again_a_row_that_differs_by_time()
    {
        Fixture fixture;
        fixture.make(fixture.left("a.bin"), 100);
        fixture.make(fixture.right("a.bin"), 100);
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(fixture.left("a.bin"), base);
        std::filesystem::last_write_time(fixture.right("a.bin"), base + std::chrono::minutes(10));
        QtWindow& window = fixture.open();
        QCheckBox* box = window.compare_times_box;
        QCOMPARE(box->text(), QStringLiteral("Comparer aussi les dates"));
        QVERIFY(!box->isChecked());
        QCOMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"■ a.bin"}));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(window.logic().compare_times());
        QCOMPARE(FileUtils::load_directories(fixture.settings()).compare, FileUtils::Compare::time);
        QTRY_COMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"○ a.bin"}));
        QTRY_COMPARE(Fixture::rows(window.side(SideId::right).listbox), QStringList({"○ a.bin"}));
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_COMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"■ a.bin"}));
        QCOMPARE(FileUtils::load_directories(fixture.settings()).compare, FileUtils::Compare::size);
    }

    // The "Exclusions…" button opens the editor with the patterns in force;
    // OK saves the text and marks the rows by it, Annuler changes nothing.
    void the_exclusions_editor_saves_and_applies_its_text_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ok") << QStringLiteral("OK") << true;
        QTest::newRow("cancel") << QStringLiteral("Annuler") << false;
    }
    void the_exclusions_editor_saves_and_applies_its_text()
    {
        QFETCH(QString, pressed);
        QFETCH(bool, taken);
        Fixture fixture;
        fixture.make(fixture.left("Docs/keep.txt"), 5);
        fixture.make(fixture.right("Docs/keep.txt"), 5);
        fixture.make(fixture.left("Docs/cache.tmp"), 3);
        fixture.make(fixture.right("Docs/cache.tmp"), 9);
        QtWindow& window = fixture.open();
        QCOMPARE(window.exclusions_button->text(), QStringLiteral("Exclusions…"));
        QCOMPARE(window.exclusions_label->text(), QString());
        QCOMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"○ Docs/"}));
        window.logic().set_exclusions({"*.bak"});
        QString title;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(editor != nullptr);
            title = editor->windowTitle();
            auto* lines = editor->findChild<QPlainTextEdit*>();
            QVERIFY(lines != nullptr);
            shown = lines->toPlainText();
            lines->setPlainText(QStringLiteral("*.bak\n*.tmp\n"));
            for (QAbstractButton* button : editor->findChildren<QAbstractButton*>()) {
                if (button->text() == pressed) {
                    button->click();
                }
            }
        });
        QTest::mouseClick(window.exclusions_button, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Exclusions"));
        QCOMPARE(shown, QStringLiteral("*.bak\n"));
        const std::vector<std::string> expected =
            taken ? std::vector<std::string>{"*.bak", "*.tmp"} : std::vector<std::string>{"*.bak"};
        QCOMPARE(window.logic().exclusions(), expected);
        QCOMPARE(FileUtils::load_directories(fixture.settings()).exclude, expected);
        QTRY_COMPARE(window.exclusions_label->text(),
                     taken ? QStringLiteral("Exclusions : 2 motifs") : QStringLiteral("Exclusions : 1 motif"));
        QTRY_COMPARE(Fixture::rows(window.side(SideId::left).listbox),
                     QStringList({taken ? QStringLiteral("■ Docs/") : QStringLiteral("○ Docs/")}));
    }

    // While a mirror runs: the stop button works and the others do not, the
    // panel and the lists keep their heights; a press stops the run, and
    // the summary stays in the action line.
    void the_stop_button_and_the_panel_during_a_mirror()
    {
        Fixture fixture;
        for (int i = 0; i < 100; ++i) {
            fixture.make(fixture.left("Big/f" + std::to_string(i)), 16);
        }
        QtWindow& window = fixture.open();
        QCOMPARE(window.stop_button->text(), QStringLiteral("Arrêter"));
        QVERIFY(!window.stop_button->isEnabled());
        QCOMPARE(window.stop_button->geometry().center().y(), window.stats_sync_button->geometry().center().y());
        Fixture::click_row(window.side(SideId::left).listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        const int list_height = window.side(SideId::left).listbox->height();
        const int action_height = window.stats_action_label->height();
        fixture.hold_mirror();
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QTRY_VERIFY(fixture.held());
        QTRY_VERIFY(window.stop_button->isEnabled());
        QVERIFY(!window.stats_sync_button->isEnabled());
        QVERIFY(!window.side(SideId::left).button->isEnabled());
        QVERIFY(!window.side(SideId::right).button->isEnabled());
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("Transferring files..."));
        QApplication::processEvents();
        QCOMPARE(window.stats_action_label->height(), action_height);
        QCOMPARE(window.side(SideId::left).listbox->height(), list_height);

        QTest::mouseClick(window.stop_button, Qt::LeftButton);
        fixture.release();
        QTRY_VERIFY(window.stats_action_label->full_text().startsWith(QStringLiteral("Stopped: ")));
        QTRY_VERIFY(window.stats_sync_button->isEnabled());
        QVERIFY(!window.stop_button->isEnabled());
        QVERIFY(window.side(SideId::right).button->isEnabled());
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
    }

    // Closing during a mirror asks; "Continuer" keeps the window, the other
    // button lets it close.
    void closing_during_a_mirror_asks_first()
    {
        Fixture fixture;
        fixture.make(fixture.left("Big/f"), 16);
        QtWindow& window = fixture.open();
        Fixture::click_row(window.side(SideId::left).listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        fixture.hold_mirror();
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QTRY_VERIFY(fixture.held());
        QStringList asked;
        window.answer_question = [&](const Question& question) {
            asked.append(QString::fromStdString(question.title));
            return false;
        };
        QVERIFY(!window.root->close());
        QVERIFY(window.root->isVisible());
        QCOMPARE(asked, QStringList({"Synchronisation en cours"}));
        window.answer_question = [](const Question&) { return true; };
        QVERIFY(window.root->close());
        QVERIFY(!window.root->isVisible());
    }

    // The question box: the logic's texts, its two buttons, the answer.
    void a_question_is_a_modal_box_with_two_buttons_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("answer");
        QTest::newRow("go on") << QStringLiteral("Continuer") << true;
        QTest::newRow("cancel") << QStringLiteral("Annuler") << false;
    }
    void a_question_is_a_modal_box_with_two_buttons()
    {
        QFETCH(QString, pressed);
        QFETCH(bool, answer);
        Fixture fixture;
        QtWindow& window = fixture.open();
        QString title;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == pressed) {
                    button->click();
                }
            }
        });
        QCOMPARE(window.ask({"Beaucoup de changements", "60 <b>sur</b> 100", "Continuer", "Annuler"}), answer);
        QCOMPARE(title, QStringLiteral("Beaucoup de changements"));
        QCOMPARE(text, QStringLiteral("60 <b>sur</b> 100"));
    }

    // A run that left entries out offers their list, every one, in a window.
    void the_problems_button_lists_every_entry_left_out()
    {
        Fixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 4);
        for (const char* name : {"pipe1", "pipe2"}) {
            QCOMPARE(::mkfifo(fixture.left(std::string("Photos/") + name).c_str(), 0644), 0);
        }
        QtWindow& window = fixture.open();
        QVERIFY(!window.problems_button->isEnabled());
        Fixture::click_row(window.side(SideId::left).listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QTRY_VERIFY(window.problems_button->isEnabled());
        QCOMPARE(window.problems_button->text(), QStringLiteral("Voir les 2 problèmes"));
        QVERIFY(window.stats_action_label->full_text().startsWith(QStringLiteral("1 copied, 0 deleted, 2 skipped\n")));
        QTest::mouseClick(window.problems_button, Qt::LeftButton);
        QVERIFY(window.problems_window != nullptr && window.problems_window->isVisible());
        QCOMPARE(window.problems_window->windowTitle(), QStringLiteral("Problèmes de la dernière synchronisation"));
        QCOMPARE(window.problems_list->count(), 2);
        for (int row = 0; row < 2; ++row) {
            QVERIFY(window.problems_list->item(row)->text().startsWith(QString::fromStdString(fixture.left("Photos/pipe"))));
        }
    }

    // F5 lists both roots again; the window cannot be made so small that
    // the lists vanish.
    void f5_refreshes_and_the_lists_keep_a_minimum_size()
    {
        Fixture fixture;
        fixture.make(fixture.left("a.txt"), 1);
        QtWindow& window = fixture.open();
        fixture.make(fixture.left("b.txt"), 1);
        QTest::keyClick(window.root, Qt::Key_F5);
        QTRY_COMPARE(Fixture::rows(window.side(SideId::left).listbox), QStringList({"○ a.txt", "○ b.txt"}));

        window.root->showNormal();
        window.root->resize(200, 150);
        QApplication::processEvents();
        for (const SideId which : {SideId::left, SideId::right}) {
            const QListWidget* listbox = window.side(which).listbox;
            QVERIFY2(listbox->height() >= 4 * listbox->fontMetrics().lineSpacing(),
                     qPrintable(QString::number(listbox->height())));
            QVERIFY(listbox->width() > 0);
        }
        QVERIFY(window.root->height() > 150);
    }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because a class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(tst_QtWindow)
#include "tst_qt_window.moc"
