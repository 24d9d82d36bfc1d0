#include "core/entry_info.hpp"
#include "core/path_text.hpp"
#include "core/row_text.hpp"
#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "ui/count_panel.hpp"
#include "ui/interface.hpp"
#include "ui/side.hpp"

#include <QLabel>
#include <QListWidget>

namespace {

void show_path(QLabel* label, const std::string& path)
{
    label->setText(QString::fromStdString(path));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FileUtils::exists(path) ? QColor(Qt::darkGreen) : QColor(Qt::red));
    label->setPalette(palette);
}

} // namespace

void Interface::update_stats(const std::string& row)
{
    const std::optional<std::string> item = FileUtils::item_name(row);
    if (!item) {
        return;
    }
    // Whichever list was clicked, the paths are the left root's, then the right's.
    const std::string first = FileUtils::display_path(left_side->path(), *item);
    const std::string second = FileUtils::display_path(right_side->path(), *item);
    show_path(stats_first_path_label, first);
    show_path(stats_second_path_label, second);
    std::uint64_t id = 0;
    panel_.locked([&] { id = ++compare_id; });
    start_worker([this, first, second, id] {
        CountPanel panel(*this, id);
        FileSync::count_directory_comparison(first, second, panel, id);
    });
}

void Interface::sync_directories()
{
    const QList<QListWidgetItem*> selected = left_side->listbox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const std::optional<std::string> item = FileUtils::item_name(selected.first()->text().toStdString());
    if (!item || mirror_running_.exchange(true)) {
        return; // one mirror at a time
    }
    ++mirrors_started_;
    const std::string source = FileUtils::join_path(left_side->path(), *item);
    const std::string target = FileUtils::join_path(right_side->path(), *item);
    start_worker([this, source, target] {
        struct Running {
            std::atomic<bool>& flag;
            ~Running() { flag.store(false); }
        } running{mirror_running_};
        FileSync::sync_directories(source, target, *this);
    });
}
