#include "core/entry_info.hpp"
#include "core/path_text.hpp"
#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "ui/count_panel.hpp"
#include "ui/elided_label.hpp"
#include "ui/interface.hpp"
#include "ui/side.hpp"

#include <QListWidget>

namespace {

void show_colour(QLabel* label, bool exists)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, exists ? QColor(Qt::darkGreen) : QColor(Qt::red));
    label->setPalette(palette);
}

} // namespace

void Interface::update_stats(const std::string& item)
{
    // Whichever list was clicked, the paths are the left root's, then the right's.
    const std::string first = FileUtils::display_path(left_side->path(), item);
    const std::string second = FileUtils::display_path(right_side->path(), item);
    stats_first_path_label->set_full_text(QString::fromStdString(first));
    stats_second_path_label->set_full_text(QString::fromStdString(second));
    std::uint64_t id = 0;
    panel_.locked([&] { id = ++compare_id; });
    // A sleeping drive answers slowly: its existence tests run beside the
    // window, and their colours arrive while the count starts.
    start_worker([this, first, second, id, exists = path_exists] {
        const bool first_exists = exists(first);
        const bool second_exists = exists(second);
        post([this, id, first_exists, second_exists] { show_path_colours(id, first_exists, second_exists); });
        CountPanel panel(*this, id);
        FileSync::count_directory_comparison(first, second, panel, id);
    });
}

void Interface::show_path_colours(std::uint64_t id, bool first_exists, bool second_exists)
{
    if (id != compare_id.load()) {
        return; // a newer selection has its own paths
    }
    show_colour(stats_first_path_label, first_exists);
    show_colour(stats_second_path_label, second_exists);
}

void Interface::select_item(bool left, const std::optional<std::string>& item)
{
    if (!item) {
        selected_.reset();
        return;
    }
    selected_ = Selected{left, *item};
    update_stats(*item);
}

void Interface::sync_directories()
{
    if (!selected_ || !selected_->left) {
        return;
    }
    const std::string item = selected_->item;
    if (mirror_running_.exchange(true)) {
        return; // one mirror at a time
    }
    mirror_owns_panel_.store(true);
    ++mirrors_started_;
    const std::string source = FileUtils::join_path(left_side->path(), item);
    const std::string target = FileUtils::join_path(right_side->path(), item);
    start_worker([this, source, target, item] {
        struct Running {
            Interface& window;
            std::string item;
            ~Running()
            {
                window.mirror_owns_panel_.store(false);
                window.mirror_running_.store(false);
                // The summary shows the copy as the mirror left it.
                window.post([&window = window, item = item] {
                    if (window.selected_ && window.selected_->left && window.selected_->item == item) {
                        window.update_stats(item);
                    }
                });
            }
        } running{*this, item};
        FileSync::sync_directories(source, target, *this);
    });
}
