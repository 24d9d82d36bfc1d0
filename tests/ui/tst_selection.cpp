/*
 * Checks what follows from pressing a row: the paths and their colours, the counted summary, and
 * the mirror that the button starts from the left selection. A test lays out files first, then
 * opens the window, which comes back with its rows listed and marked, and then clicks. Counts,
 * existence tests and mirrors finish on other threads, so their results are awaited with the QTRY
 * macros, which keep serving events, while plain QCOMPARE is kept for what must already hold.
 * Tests that need a pass or a drain at an exact moment push messages into the update queue
 * themselves and call process_queue.
 */
#include "window_fixture.hpp"

#include "ui/elided_label.hpp"
#include "ui/side.hpp"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <mutex>
#include <thread>

namespace {

// The existence test of a path shows only in its label's colour: dark green when the path is
// there, red when it is not. Reading the palette is thus how a test sees that answer.
QColor text_colour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// Qt Test runs each private slot as a test of its own, and each builds its own fixture, so no
// tree, window or counter carries over from one slot to the next.
class tst_Selection : public QObject {
    Q_OBJECT

private slots:
    // The file is on the right only, so row 0 of the left list is the blank that keeps both lists
    // aligned. Clicking it must neither fill the panel nor begin a count.
    void an_empty_row_does_nothing()
    {
        WindowFixture fixture;
        fixture.make(fixture.right("only-right.txt"), 3);
        Interface& window = fixture.open();
        // compare_id moves on by one with each count that begins, so an equal value after the
        // click proves that none did, without waiting for a result that would never come.
        const std::uint64_t before = window.compare_id.load();
        WindowFixture::click_row(window.left_side->listbox, 0);
        QCOMPARE(window.stats_first_path_label->text(), QString());
        QCOMPARE(window.compare_id.load(), before);
    }

    void a_right_only_item_shows_which_side_has_it()
    {
        WindowFixture fixture;
        fixture.make(fixture.right("Archive/a.txt"), 5);
        fixture.make(fixture.right("Archive/b.txt"), 7);
        Interface& window = fixture.open();
        WindowFixture::click_row(window.right_side->listbox, 0);
        // Both paths are written during the click, even for the side that lacks the item, so they
        // are compared at once. The colours wait for the disk and are polled.
        QCOMPARE(window.stats_first_path_label->full_text().toStdString(), fixture.left("Archive/"));
        QCOMPARE(window.stats_second_path_label->full_text().toStdString(), fixture.right("Archive/"));
        QTRY_COMPARE(text_colour(window.stats_first_path_label), QColor(Qt::red));
        QTRY_COMPARE(text_colour(window.stats_second_path_label), QColor(Qt::darkGreen));
        // The folder is counted along with its content: Archive/, a.txt and b.txt make 3, and 5 +
        // 7 bytes make 12.0o. A line that counts nothing shows --.- as its size.
        QTRY_COMPARE(window.stats_compare_label->text(),
                     QStringLiteral("0 fichiers présents et à jour (--.-)\n0 fichiers présents et non à jour "
                                    "(--.-)\n3 fichiers non présents (12.0o)"));
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
    }

    // Clicking A/, B/ and C/ in a row starts three counts. The first two have 400 files each to
    // look at, the last a single one, so an older count may well end after the newest and must not
    // replace its summary.
    void the_last_of_quick_clicks_keeps_the_panel()
    {
        WindowFixture fixture;
        for (int i = 0; i < 400; ++i) {
            fixture.make(fixture.left("A/f" + std::to_string(i)), 1);
            fixture.make(fixture.left("B/f" + std::to_string(i)), 2);
        }
        fixture.make(fixture.left("C/only"), 9);
        fixture.make(fixture.right("C/only"), 9);
        Interface& window = fixture.open();
        // No wait between the clicks: the next row is pressed without asking whether the count
        // before it has ended.
        for (int row = 0; row < 3; ++row) {
            WindowFixture::click_row(window.left_side->listbox, row);
        }
        // C/ and C/only are on both sides with the same size, hence 2 items and 9 bytes. A/ and B/
        // are missing on the right, so their summaries could not be mistaken for this one.
        const QString third = QStringLiteral(
            "2 fichiers présents et à jour (9.0o)\n0 fichiers présents et non à jour (--.-)\n0 fichiers non "
            "présents (--.-)");
        QTRY_COMPARE(window.stats_compare_label->text(), third);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        // The right text may appear first and be overwritten later. The pause gives the overtaken
        // counts time to end, and apply_panel then draws whatever they might have left in the
        // panel's state.
        QTest::qWait(200);
        window.apply_panel();
        QCOMPARE(window.stats_compare_label->text(), third);
    }

    // A marking pass of a large tree takes minutes: a row selected while it
    // still reads "... name" stays selected, and mirrors, once marked.
    void a_row_keeps_its_selection_when_its_marker_arrives()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("a"), 2);
        Interface& window = fixture.open();
        WindowFixture::click_row(window.left_side->listbox, 0);
        // "a" is on the left only, so the opening pass drew it as a circle. A message with true
        // and the current generation makes the row's text change, which is the moment at which a
        // selection could get lost.
        window.update_queue.push({window.list_generation(), UpdateMessage::Kind::left, "a", true});
        window.process_queue();
        QCOMPARE(WindowFixture::rows(window.left_side->listbox), QStringList({"■ a"}));
        QVERIFY(window.left_side->listbox->item(0)->isSelected());
        // The mirror takes its item from the selection, so the press also shows that the row still
        // names "a" after its text was replaced. The 2 bytes read on the right at the end are the
        // copy.
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QCOMPARE(window.mirrors_started(), 1);
        QTRY_COMPARE(WindowFixture::read(fixture.right("a")).size(), std::size_t{2});
    }

    // POSIX names are bytes: a row is drawn with U+FFFD, yet the count and
    // the mirror use the name as it is on disk.
    void a_name_that_is_not_utf8_is_counted_and_mirrored()
    {
        WindowFixture fixture;
        // In Latin-1 the byte E9 is an accented e. Here no continuation bytes follow it, so the
        // name is not valid UTF-8 and cannot go through a QString and come back unchanged.
        const std::string latin1_file = "caf\xe9";
        // A hex escape takes in every hex digit that follows it. It ends where it should here
        // because neither "j" nor "/" is one; a letter from a to f in that place would change the
        // byte.
        const std::string latin1_folder = "d\xe9j\xe0/";
        fixture.make(fixture.left(latin1_file), 3);
        fixture.make(fixture.right(latin1_file), 3);
        fixture.make(fixture.left(latin1_folder + "f"), 2);
        Interface& window = fixture.open();
        QVERIFY(window.left_side->listbox->item(0)->text().contains(QChar(0xFFFD)));
        WindowFixture::click_row(window.left_side->listbox, 0);
        QTRY_COMPARE(window.stats_compare_label->text(),
                     QStringLiteral("1 fichiers présents et à jour (3.0o)\n0 fichiers présents et non à jour "
                                    "(--.-)\n0 fichiers non présents (--.-)"));
        // Dark green on the right shows that the existence test asked for the raw bytes. A path
        // rebuilt from the drawn text would hold U+FFFD and name no file.
        QTRY_COMPARE(text_colour(window.stats_second_path_label), QColor(Qt::darkGreen));
        WindowFixture::click_row(window.left_side->listbox, 1);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        // Read before the press, because a finished mirror refreshes the lists under a newer
        // generation. Read afterwards, it could already be the new one, and the wait below would
        // have nothing left to wait for.
        const std::uint64_t generation = window.list_generation();
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QVERIFY(fixture.wait_until_marked(generation));
        QCOMPARE(WindowFixture::read(fixture.right(latin1_folder + "f")).size(), std::size_t{2});
    }

    // Existence tests and listings run beside the window: a sleeping drive
    // never freezes it.
    void disk_work_runs_beside_the_window()
    {
        // The window's two ways to the disk, path_exists and list_root, are replaced by functions
        // that note the thread they run on and then do the real work.
        WindowFixture fixture;
        fixture.make(fixture.left("a"), 1);
        fixture.make(fixture.right("other/b"), 1);
        Interface& window = fixture.open();
        std::mutex mutex;
        std::vector<std::thread::id> asked_on;
        window.path_exists = [&](const std::string& path) {
            // The functions run on worker threads, possibly at the same time, and push into one
            // vector, so each takes the mutex first.
            const std::lock_guard lock(mutex);
            asked_on.push_back(std::this_thread::get_id());
            return std::filesystem::exists(path);
        };
        // A copy of the real function is kept and captured by value. Calling window.list_root from
        // inside its own replacement would call the replacement again, without end.
        const auto listing = window.list_root;
        window.list_root = [&, listing](const std::string& root) {
            {
                // The inner block releases the mutex before the listing starts, so a slow root
                // does not hold up another thread that only wants to note its id.
                const std::lock_guard lock(mutex);
                asked_on.push_back(std::this_thread::get_id());
            }
            return listing(root);
        };
        WindowFixture::click_row(window.left_side->listbox, 0);
        QTRY_COMPARE(text_colour(window.stats_first_path_label), QColor(Qt::darkGreen));
        const std::uint64_t generation = window.list_generation();
        // Stands in for the folder dialog, so that the button's press goes straight on to list the
        // new root.
        window.choose_folder = [&](const QString&) { return QString::fromStdString(fixture.right("other")); };
        QTest::mouseClick(window.right_side->button, Qt::LeftButton);
        QVERIFY(fixture.wait_until_marked(generation));
        const std::lock_guard lock(mutex);
        // The click asks for "a" on both sides, and the new root makes the window list both roots
        // again: 2 + 2 = 4. The exact number also keeps the loop below from passing on an empty
        // vector.
        QCOMPARE(asked_on.size(), std::size_t{4}); // two paths, two roots
        for (const std::thread::id thread : asked_on) {
            QVERIFY(thread != std::this_thread::get_id());
        }
    }

    // The second press changes no selection, so a count tied to selection changes alone would not
    // start. Exactly one more id shows that it does, and that one press does not count twice.
    void the_selected_row_counts_again_when_pressed()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("a.txt"), 1);
        Interface& window = fixture.open();
        WindowFixture::click_row(window.left_side->listbox, 0);
        const std::uint64_t first = window.compare_id.load();
        WindowFixture::click_row(window.left_side->listbox, 0);
        QCOMPARE(window.compare_id.load(), first + 1);
    }

    void the_right_list_selection_mirrors_nothing()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 4);
        // A path that ends in a slash, given without a size, makes an empty folder. Photos/ is
        // then on both sides, in row 0 of each list.
        fixture.make(fixture.right("Photos/"));
        Interface& window = fixture.open();
        WindowFixture::click_row(window.left_side->listbox, 0);
        WindowFixture::click_row(window.right_side->listbox, 0);
        // Selecting on the right clears the left selection. The button mirrors the left one, so it
        // has nothing to work on, and a.jpg stays off the right side.
        QVERIFY(window.left_side->listbox->selectedItems().isEmpty());
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QCOMPARE(window.mirrors_started(), 0);
        QVERIFY(!std::filesystem::exists(fixture.right("Photos/a.jpg")));
    }

    // The mirror is cut short while it copies. How many files got across is left open; the rule
    // checked is that each one present is whole and that no working file stays behind.
    void closing_during_a_mirror_leaves_nothing_half_written()
    {
        WindowFixture fixture;
        for (int i = 0; i < 200; ++i) {
            // 200 files of 256 KiB make 50 MiB, enough for the copy to be under way still when the
            // window closes.
            fixture.make(fixture.left("Big/f" + std::to_string(i)), 256 * 1024);
        }
        Interface& window = fixture.open();
        WindowFixture::click_row(window.left_side->listbox, 0);
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        // The folder on the right is the first sign that the mirror is writing. Closing before
        // that would test nothing.
        QTRY_VERIFY(std::filesystem::exists(fixture.right("Big")));
        fixture.close(); // returns only once every worker has stopped
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.right())) {
            // rfind with position 0 tries the start of the name only, so it returns 0 exactly when
            // the name begins with the prefix.
            QVERIFY2(entry.path().filename().string().rfind(".zembrill-", 0) != 0, entry.path().c_str());
            if (entry.is_regular_file()) {
                QCOMPARE(entry.file_size(), std::uintmax_t{256 * 1024});
            }
        }
    }

    // A count started while a mirror runs shows its summary and nothing
    // else: the status line and the bars stay the mirror's.
    void a_count_beside_a_mirror_leaves_the_mirror_its_panel()
    {
        WindowFixture fixture;
        // Many tiny files keep the mirror busy long enough for a second count to start and end
        // beside it.
        for (int i = 0; i < 3000; ++i) {
            fixture.make(fixture.left("Big/f" + std::to_string(i)), 1);
        }
        fixture.make(fixture.left("Other/a.txt"), 4);
        Interface& window = fixture.open();
        WindowFixture::click_row(window.left_side->listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("Transferring files..."));
        WindowFixture::click_row(window.left_side->listbox, 1);
        // Other/ and a.txt make 2 items of 4 bytes in all. The leading line break ties the 2 to
        // the start of its line, so that a count such as 12 would not match.
        QTRY_VERIFY(window.stats_compare_label->text().endsWith(QStringLiteral("\n2 fichiers non présents (4.0o)")));
        // Once the mirror has ended, the status and the bars are at rest again and the checks
        // below would fail for no fault of the window. The test is then skipped, not failed.
        if (!window.mirror_running()) {
            QSKIP("the mirror ended before the count");
        }
        QCOMPARE(window.status_label->text(), QStringLiteral("Transferring files..."));
        // The bar's range is the mirror's 3000 files. The count of Other/ would have put a far
        // smaller number there.
        QCOMPARE(window.files_progress_bar->maximum(), 3000);
        // Waits for the mirror to finish before the fixture goes. 3000 files can take longer than
        // the macro's usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!window.mirror_running(), 60000);
    }

    // Follows one mirror from the differing row to the refreshed window. In the summary at the
    // end, Photos/, a.jpg, sub/ and b.jpg make 4 items, and 4 + 6 bytes make 10.0o.
    void a_mirror_through_the_window()
    {
        WindowFixture fixture;
        fixture.make(fixture.left("Photos/a.jpg"), 4);
        fixture.make(fixture.left("Photos/sub/b.jpg"), 6);
        fixture.make(fixture.right("Photos/old.jpg"), 1);
        Interface& window = fixture.open();
        QCOMPARE(WindowFixture::rows(window.left_side->listbox), QStringList({"○ Photos/"}));
        WindowFixture::click_row(window.left_side->listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        const std::uint64_t generation = window.list_generation();
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        // A second press while the mirror runs starts nothing.
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QVERIFY(fixture.wait_until_marked(generation));
        QCOMPARE(window.mirrors_started(), 1);
        QCOMPARE(WindowFixture::read(fixture.right("Photos/sub/b.jpg")).size(), std::size_t{6});
        // A mirror also deletes: what the left lacks does not stay on the right.
        QVERIFY(!std::filesystem::exists(fixture.right("Photos/old.jpg")));
        QCOMPARE(WindowFixture::rows(window.left_side->listbox), QStringList({"■ Photos/"}));
        QCOMPARE(window.stats_sync_label->text(), QStringLiteral("\n\n\n\n"));
        QCOMPARE(window.files_progress_bar->value(), 0);
        // The summary is counted again: it shows the copy as it now is.
        QTRY_COMPARE(window.stats_compare_label->text(),
                     QStringLiteral("4 fichiers présents et à jour (10.0o)\n0 fichiers présents et non à jour "
                                    "(--.-)\n0 fichiers non présents (--.-)"));
        // The refresh after the mirror listed the roots anew, yet the row is still selected, and
        // it is this selection that the summary was counted again for.
        QVERIFY(window.left_side->listbox->item(0)->isSelected());
    }

    // The end of a marking pass while a mirror runs leaves the status line
    // to the mirror.
    void a_marking_pass_ending_beside_a_mirror_leaves_its_status()
    {
        WindowFixture fixture;
        for (int i = 0; i < 3000; ++i) {
            fixture.make(fixture.left("Big/f" + std::to_string(i)), 1);
        }
        Interface& window = fixture.open();
        WindowFixture::click_row(window.left_side->listbox, 0);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("A l'arrêt"));
        QTest::mouseClick(window.stats_sync_button, Qt::LeftButton);
        QTRY_COMPARE(window.status_label->text(), QStringLiteral("Transferring files..."));
        // Plays the end of a marking pass at a chosen moment: a done message of the current
        // generation. Without a mirror it would set the status line back to rest.
        window.update_queue.push({window.list_generation(), UpdateMessage::Kind::done, {}, false});
        window.process_queue();
        // Draws the panel's state now, so that a status wrongly changed by the message would be on
        // the label when it is compared.
        window.apply_panel();
        if (!window.mirror_running()) {
            QSKIP("the mirror ended before the pass");
        }
        QCOMPARE(window.status_label->text(), QStringLiteral("Transferring files..."));
        QTRY_VERIFY_WITH_TIMEOUT(!window.mirror_running(), 60000);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc include goes with it because
// a Q_OBJECT class defined in a .cpp file has its generated code compiled in that same file.
QTEST_MAIN(tst_Selection)
#include "tst_selection.moc"
