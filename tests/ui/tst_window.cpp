/*
 * Checks the window around its two lists: the roots it starts on, how rows are aligned and marked,
 * how text is drawn, and how a newly chosen folder is listed and saved. The lists change in two
 * ways, by a refresh that lists the roots and by messages drained from the update queue, and both
 * belong to a list generation. Several tests make an older generation arrive late and check that
 * it changes nothing. Text given to set_status or set_action reaches its label through
 * apply_panel, so a test calls that before it compares.
 */
#include "window_fixture.hpp"

#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/elided_label.hpp"
#include "ui/side.hpp"
#include "ui/start_roots.hpp"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

// Each slot opens its own window on its own pair of roots. A slot whose name ends in _data only
// supplies the rows for the slot of the same name without that ending.
class tst_Window : public QObject {
    Q_OBJECT

private slots:
    void starts_on_the_saved_pair_with_the_panel_at_rest()
    {
        WindowFixture fixture;
        Interface& window = fixture.open();
        QCOMPARE(window.root->windowTitle(), QStringLiteral("Zembrill - Velmoranth"));
        // The fixture gives its roots with a final slash, the window keeps them without it:
        // "/x/left/" is expected as "/x/left".
        QCOMPARE(window.left_side->path(), fixture.left().substr(0, fixture.left().size() - 1));
        QCOMPARE(window.left_side->label->full_text().toStdString(), window.left_side->path() + "...");
        QCOMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        // At rest the labels hold line breaks, not nothing: two breaks for the summary's three
        // lines, and four for the five lines of the transfer.
        QCOMPARE(window.stats_compare_label->text(), QStringLiteral("\n\n"));
        QCOMPARE(window.stats_sync_label->text(), QStringLiteral("\n\n\n\n"));
        QCOMPARE(window.files_progress_bar->maximum(), 100);
        QCOMPARE(window.size_progress_bar->value(), 0);
        QCOMPARE(window.stats_sync_button->text(), QStringLiteral("Synchroniser"));
    }

    // Each row breaks the settings at another point: the syntax, the outer type, a member's type,
    // a missing member, an empty root, a null root. In some of them the other root is usable, and
    // the pair is refused all the same.
    void unusable_settings_fall_back_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("not JSON") << "{left_path";
        QTest::newRow("not an object") << "[\"/a\", \"/b\"]";
        QTest::newRow("a value that is no string") << "{\"left_path\": 3, \"right_path\": \"/b\"}";
        QTest::newRow("one member only") << "{\"left_path\": \"/a\"}";
        QTest::newRow("an empty root") << "{\"left_path\": \"\", \"right_path\": \"/b\"}";
        QTest::newRow("a null root") << "{\"left_path\": null, \"right_path\": \"/b\"}";
    }

    void unusable_settings_fall_back()
    {
        QFETCH(QString, content);
        WindowFixture fixture;
        // An output stream creates a file but not the folders above it, so the folder is made
        // first.
        std::filesystem::create_directories(FileUtils::CONFIG_DIR);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the window reads the file.
        std::ofstream(FileUtils::CONFIG_FILE, std::ios::binary) << content.toStdString();
        // The fixture's open is not used here, as the window has to start on the text just
        // written. The main window is declared first, so it outlives the Interface that points to
        // it.
        QMainWindow root;
        Interface window(&root);
        // Both sides take the roots used when nothing was saved. One good root is not combined
        // with one default: with only left_path "/a" in the file, the left side does not start on
        // "/a".
        QCOMPARE(window.left_side->path(), start_roots({}).left);
        QCOMPARE(window.right_side->path(), start_roots({}).right);
        // The file stays as it was until the next save.
        QCOMPARE(QString::fromStdString(WindowFixture::read(FileUtils::CONFIG_FILE)), content);
    }

    // The roots are merged into one order, so a row number means the same name in both lists, with
    // a blank where a side lacks it. A filled square is expected for equal items and a circle for
    // items that differ or are missing.
    void lists_are_aligned_and_marked()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 10);
        fixture.make(fixture.right("Photos/a.jpg"), 10);
        fixture.make(fixture.left("notes.txt"), 3);
        fixture.make(fixture.right("plan.txt"), 3);
        fixture.make(fixture.left("Same/deep/x"), 4);
        fixture.make(fixture.right("Same/deep/x"), 4);
        // The two Extra/ folders differ only by an empty subfolder. That is enough for a circle,
        // so the comparison looks at folders as well as files.
        fixture.make(fixture.left("Extra/"));
        fixture.make(fixture.right("Extra/empty/"));
        // Same name, 1 byte against 2: a difference in size alone gives a circle.
        fixture.make(fixture.left("sized"), 1);
        fixture.make(fixture.right("sized"), 2);
        // Both names are on the left only, as notes.txt is, yet they are expected with the filled
        // square. Names that begin with .lock do not count as differences here.
        fixture.make(fixture.left(".lock"), 1);
        fixture.make(fixture.left(".locked/"));
        fixture.make(fixture.right("Only/"));
        Interface& window = fixture.open();
        // Nine rows on each side. Row 3 is blank here because Only/ is on the right alone, and row
        // 7 because of plan.txt; on the right, rows 0, 1 and 6 are blank for .lock, .locked/ and
        // notes.txt.
        QCOMPARE(WindowFixture::rows(window.left_side->listbox),
                 QStringList({"■ .lock", "■ .locked/", "○ Extra/", "", "■ Photos/", "■ Same/", "○ notes.txt", "",
                              "○ sized"}));
        QCOMPARE(WindowFixture::rows(window.right_side->listbox),
                 QStringList({"", "", "○ Extra/", "○ Only/", "■ Photos/", "■ Same/", "", "○ plan.txt", "○ sized"}));
    }

    // A name may hold "<" or a tag: no label ever reads it as rich text.
    void names_are_drawn_as_plain_text()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("<b>x & <br>y"), 1);
        Interface& window = fixture.open();
        QCOMPARE(WindowFixture::rows(window.left_side->listbox), QStringList({"○ <b>x & <br>y"}));
        WindowFixture::click_row(window.left_side->listbox, 0);
        QVERIFY(window.stats_first_path_label->full_text().endsWith(QStringLiteral("<b>x & <br>y")));
        // A QLabel guesses its format by default and would take such a name for rich text. The
        // search goes through all descendants, so a label added later without the plain format
        // fails here too.
        for (const QLabel* label : window.root->findChildren<QLabel*>()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    // Long path and action lines are elided in the middle, the whole text in
    // the tooltip; the window keeps its width.
    void long_lines_keep_the_window_width()
    {
        WindowFixture fixture;
        // 200 characters are still a valid file name on the usual file systems, and far too wide
        // for the label.
        const std::string name(200, 'n');
        fixture.make(fixture.left(name), 1);
        Interface& window = fixture.open();
        // Measured before any long text is set. A label that asked for the width of its full text
        // would raise this minimum and push the window wider.
        const int minimum = window.root->minimumSizeHint().width();
        const int width = window.root->width();
        // Two lines, to show that each is shortened by itself: the first, of 411 characters, loses
        // its middle, while the short second one must stay whole.
        const std::string action = "Error with " + std::string(400, 'p') + "\nNo more disk space to copy (x)";
        window.set_action(action);
        window.apply_panel();
        WindowFixture::click_row(window.left_side->listbox, 0);
        // Lets pending layout work run, so that a change of width would have happened before the
        // comparison.
        QCoreApplication::processEvents();
        QCOMPARE(window.root->minimumSizeHint().width(), minimum);
        QCOMPARE(window.root->width(), width);
        QCOMPARE(window.stats_action_label->toolTip().toStdString(), action);
        QVERIFY(window.stats_action_label->text().contains(QChar(0x2026)));
        QVERIFY(window.stats_action_label->text().endsWith(QStringLiteral("\nNo more disk space to copy (x)")));
        QCOMPARE(window.stats_first_path_label->toolTip().toStdString(), fixture.left(name));
        QVERIFY(window.stats_first_path_label->text().size() < window.stats_first_path_label->full_text().size());
    }

    void one_wheel_notch_moves_both_lists_one_row()
    {
        WindowFixture fixture;
        for (int i = 0; i < 60; ++i) {
            // Counting from 100 gives each number three digits, so the names sort in the order of
            // their numbers, and 60 rows make both lists long enough to scroll.
            fixture.make(fixture.left("file" + std::to_string(100 + i)), 1);
            fixture.make(fixture.right("file" + std::to_string(100 + i)), 1);
        }
        Interface& window = fixture.open();
        QListWidget* right = window.right_side->listbox;
        const QPointF centre = right->viewport()->rect().center();
        // A usual notch is 120, so -360 is worth three, and the lists still move by a single row:
        // the sign gives the direction and the size is not multiplied. The event goes to the right
        // list alone, and the left must follow.
        QWheelEvent down(centre, right->viewport()->mapToGlobal(centre), {}, {0, -360}, Qt::NoButton, {},
                         Qt::NoScrollPhase, false);
        QVERIFY(QCoreApplication::sendEvent(right->viewport(), &down));
        QCOMPARE(window.left_side->listbox->verticalScrollBar()->value(), 1);
        QCOMPARE(right->verticalScrollBar()->value(), 1);
        QWheelEvent up(centre, right->viewport()->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {},
                       Qt::NoScrollPhase, false);
        // One notch of 120 the other way brings the lists from row 1 back to row 0.
        QCoreApplication::sendEvent(right->viewport(), &up);
        QCOMPARE(window.left_side->listbox->verticalScrollBar()->value(), 0);
    }

    // One call of process_queue takes messages up to and including done and leaves the rest queued
    // for the next call. What comes after done is delayed, not lost.
    void a_drain_stops_at_done()
    {
        WindowFixture fixture;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            fixture.make(fixture.left(name), 1);
        }
        Interface& window = fixture.open();
        const std::uint64_t current = window.list_generation();
        using Kind = UpdateMessage::Kind;
        // Puts the status as it is during a pass, so that its return to rest can be put down to
        // the done message.
        window.set_status("Mise à jour des listes...");
        for (const char* name : {"a", "b", "c"}) {
            window.update_queue.push({current, Kind::left, name, true});
        }
        window.update_queue.push({current, Kind::done, {}, false});
        window.update_queue.push({current, Kind::left, "d", true});
        window.update_queue.push({current, Kind::left, "e", true});
        // The first drain marks a, b and c, then stops at done and sets the status to rest. The d
        // and e messages still wait, so their rows keep the circle from the opening pass.
        window.process_queue();
        QCOMPARE(WindowFixture::rows(window.left_side->listbox),
                 QStringList({"■ a", "■ b", "■ c", "○ d", "○ e"}));
        QCOMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        window.process_queue();
        QCOMPARE(WindowFixture::rows(window.left_side->listbox),
                 QStringList({"■ a", "■ b", "■ c", "■ d", "■ e"}));
    }

    void an_overtaken_pass_marks_nothing()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("a"), 1);
        Interface& window = fixture.open();
        // Generations go up, so one less than the current one stands for a pass begun before the
        // latest refresh.
        const std::uint64_t stale = window.list_generation() - 1;
        // This text is the witness: had the stale done been accepted, the status line would be
        // back at rest.
        window.set_status("Mise à jour des listes...");
        window.update_queue.push({stale, UpdateMessage::Kind::left, "a", true});
        window.update_queue.push({stale, UpdateMessage::Kind::done, {}, false});
        window.process_queue();
        QCOMPARE(WindowFixture::rows(window.left_side->listbox), QStringList({"○ a"}));
        window.apply_panel();
        QCOMPARE(window.status_label->text(), QStringLiteral("Mise à jour des listes..."));
    }

    // A refresh begun on the old roots hands over its rows only after a newer one has begun. Its
    // rows must be dropped: the old right root would show other/ where the new one shows new.txt.
    void an_overtaken_refresh_shows_nothing()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("old.txt"), 1);
        fixture.make(fixture.right("other/new.txt"), 1);
        Interface& window = fixture.open();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            window.update_listboxes();
            done = true;
        });
        // The worker lists the old roots, then waits for this thread, which
        // is not serving events meanwhile: no condition to wait on here.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        window.choose_folder = [&](const QString&) { return QString::fromStdString(fixture.right("other")); };
        const std::uint64_t generation = window.list_generation();
        QTest::mouseClick(window.right_side->button, Qt::LeftButton);
        // Serves events until the worker has returned. Joining at once would lock up, since the
        // worker waits for this thread and this thread would be waiting for the worker.
        QTRY_VERIFY(done.load());
        worker.join();
        QVERIFY(fixture.wait_until_marked(generation));
        // new.txt sorts before old.txt and each is on one side only, so each list has one name and
        // one blank, in opposite places.
        QCOMPARE(WindowFixture::rows(window.right_side->listbox), QStringList({"○ new.txt", ""}));
        QCOMPARE(WindowFixture::rows(window.left_side->listbox), QStringList({"", "○ old.txt"}));
    }

    void a_cancelled_dialog_changes_nothing()
    {
        WindowFixture fixture;
        Interface& window = fixture.open();
        const std::string saved = WindowFixture::read(fixture.config_file());
        const std::string root = window.left_side->path();
        // An empty string is what the folder dialog gives when it is cancelled.
        window.choose_folder = [](const QString&) { return QString(); };
        QTest::mouseClick(window.left_side->button, Qt::LeftButton);
        QCOMPARE(window.left_side->path(), root);
        // The settings file is compared as well as the root, since a cancelled dialog must not
        // change what the next start reads.
        QCOMPARE(WindowFixture::read(fixture.config_file()), saved);
    }

    void a_chosen_folder_is_listed_and_saved_left_first()
    {
        WindowFixture fixture;
        fixture.make(fixture.right("other/new.txt"), 2);
        Interface& window = fixture.open();
        const std::string chosen = fixture.right("other");
        // Keeps the folder that the dialog was asked to start in, which should be the current root
        // of the side whose button was pressed.
        QString offered;
        window.choose_folder = [&](const QString& start) {
            offered = start;
            return QString::fromStdString(chosen);
        };
        const std::uint64_t generation = window.list_generation();
        QTest::mouseClick(window.right_side->button, Qt::LeftButton);
        QCOMPARE(offered.toStdString(), fixture.right().substr(0, fixture.right().size() - 1));
        QCOMPARE(window.right_side->path(), chosen);
        QCOMPARE(window.right_side->label->full_text().toStdString(), chosen + "...");
        // Checked before the wait for the marking pass: the pair is saved by the press itself. The
        // right button was used, yet the left root still comes first in the text.
        QCOMPARE(WindowFixture::read(fixture.config_file()),
                 FileUtils::settings_text(window.left_side->path(), chosen));
        QVERIFY(fixture.wait_until_marked(generation));
        QCOMPARE(WindowFixture::rows(window.right_side->listbox), QStringList({"○ new.txt"}));
    }
};

// Runs the slots under a QApplication. The moc include that follows is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(tst_Window)
#include "tst_window.moc"
