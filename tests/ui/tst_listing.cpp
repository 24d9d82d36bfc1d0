/*
 * Checks the functions that need neither a window nor a real disk: merging two listings into
 * aligned rows, choosing the two start roots, and scaling byte counts to a progress bar. The merge
 * and roots tests are table-driven: Qt Test runs the slot ending in _data first, then calls the
 * slot of the same name once for each row it added. Lists travel through these tables as single
 * strings with "|" between items, which split and join convert. Drives and mounted folders come
 * from lambdas, so results do not depend on the machine.
 */
#include "settings/saved_pair.hpp"
#include "ui/bar_scale.hpp"
#include "ui/merged_listing.hpp"
#include "ui/start_roots.hpp"

#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// Empty text means no items, where QString::split alone would give one empty item. Empty parts
// elsewhere are kept, as they stand for blank rows: "... Photos/|" gives two rows, the second
// blank.
std::vector<std::string> split(const QString& text)
{
    std::vector<std::string> parts;
    if (text.isEmpty()) {
        return parts;
    }
    for (const QString& part : text.split(QLatin1Char('|'))) {
        parts.push_back(part.toStdString());
    }
    return parts;
}

// An empty list and a list of one blank row both give "", so merge() also compares the row counts.
QString join(const std::vector<std::string>& parts)
{
    QStringList list;
    for (const std::string& part : parts) {
        list.append(QString::fromStdString(part));
    }
    return list.join(QLatin1Char('|'));
}

} // namespace

class tst_Listing : public QObject {
    Q_OBJECT

private slots:
    void merge_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("left_rows");
        QTest::addColumn<QString>("right_rows");
        QTest::newRow("aligned") << "Photos/|notes.txt"
                                 << "plan.txt|Photos/"
                                 << "... Photos/|... notes.txt|" << "... Photos/||... plan.txt";
        // The trailing slash is part of the name, so the folder and the file get separate rows,
        // "Data" first as the shorter prefix.
        QTest::newRow("file and folder of one name") << "Data/" << "Data" << "|... Data/" << "... Data|";
        QTest::newRow("case-only pair") << "Photos/" << "photos/" << "... Photos/|" << "|... photos/";
        // "B" (0x42) precedes "a" (0x61), and "." (0x2E) precedes "/" (0x2F), so a.b comes before
        // the folder a/. The right side is four blank rows.
        QTest::newRow("code point order, dot before slash")
            << "a.b|a/|B|é" << "" << "... B|... a.b|... a/|... é" << "|||";
        QTest::newRow("both empty") << "" << "" << "" << "";
    }

    void merge()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, left_rows);
        QFETCH(QString, right_rows);
        const MergedListing listing = merge_listing(split(left), split(right));
        QCOMPARE(join(listing.left_rows), left_rows);
        QCOMPARE(join(listing.right_rows), right_rows);
        QCOMPARE(listing.left_rows.size(), listing.right_rows.size());
        for (const auto& [item, row] : listing.left_indices) {
            QCOMPARE(listing.left_rows[static_cast<std::size_t>(row)], "... " + item);
        }
        for (const auto& [item, row] : listing.right_indices) {
            QCOMPARE(listing.right_rows[static_cast<std::size_t>(row)], "... " + item);
        }
    }

    void roots_data()
    {
        QTest::addColumn<QString>("saved_left");
        QTest::addColumn<QString>("saved_right");
        QTest::addColumn<QString>("drives");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved pair wins") << "C:/Users/x" << "E:\\" << "C:\\|D:\\" << "C:/Users/x|E:\\";
        QTest::newRow("empty saved value") << "" << "E:\\" << "C:\\|E:\\|F:\\" << "C:\\|E:\\";
        QTest::newRow("one drive only") << "" << "" << "C:\\" << "C:\\|D:\\";
        QTest::newRow("no drive") << "" << "" << "" << "C:\\|D:\\";
    }

    void roots()
    {
        QFETCH(QString, saved_left);
        QFETCH(QString, saved_right);
        QFETCH(QString, drives);
        QFETCH(QString, expected);
        FileUtils::SavedPair saved;
        // With both columns empty, saved stays default-constructed, as when no pair was stored.
        if (!saved_left.isEmpty() || !saved_right.isEmpty()) {
            saved = {saved_left.toStdString(), saved_right.toStdString()};
        }
        const RootPair roots = choose_roots(saved, split(drives));
        QCOMPARE(QString::fromStdString(roots.left + "|" + roots.right), expected);
    }

    void drive_scan_goes_from_a_to_z()
    {
        const auto roots = existing_drive_roots([](const std::string& root) { return root == "F:\\" || root == "C:\\"; });
        QCOMPARE(join(roots), QStringLiteral("C:\\|F:\\"));
    }

    void roots_without_drive_letters()
    {
        const auto mounted = [](const std::string& folder) {
            return folder == "/media/ana" ? std::vector<std::string>{"USB"} : std::vector<std::string>{};
        };
        const RootPair roots = roots_without_drives("/home/ana", "ana", mounted);
        QCOMPARE(QString::fromStdString(roots.left), QStringLiteral("/home/ana"));
        QCOMPARE(QString::fromStdString(roots.right), QStringLiteral("/media/ana/USB"));
        const RootPair nothing = roots_without_drives("/home/ana", "ana", [](const std::string&) {
            return std::vector<std::string>{};
        });
        QCOMPARE(QString::fromStdString(nothing.right), QStringLiteral("/mnt"));
    }

    void bars_hold_byte_counts_past_int()
    {
        const std::int64_t tebibyte = std::int64_t{1} << 40;
        const ScaledBar half = scale_bar(3 * tebibyte / 2, 3 * tebibyte);
        QVERIFY(half.maximum > 0);
        QVERIFY(half.maximum <= std::numeric_limits<int>::max());
        // Integer rounding allows a difference of one: an odd maximum such as 2047 has 1023 as its
        // half.
        QVERIFY(qAbs(half.value * 2 - half.maximum) <= 1);
        const ScaledBar full = scale_bar(3 * tebibyte, 3 * tebibyte);
        QCOMPARE(full.value, full.maximum);
        const ScaledBar past = scale_bar(200, 100); // links can pass the measured total
        QCOMPARE(past.value, past.maximum);
        const ScaledBar empty = scale_bar(0, 0);
        QCOMPARE(empty.maximum, 0);
    }
};

QTEST_APPLESS_MAIN(tst_Listing)
#include "tst_listing.moc"
