#include "core/row_text.hpp"
#include "ui/interface.hpp"
#include "ui/merged_listing.hpp"
#include "ui/side.hpp"

#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

namespace {

// Each row keeps its item's exact name beside the text drawn for it: a name
// that is not valid UTF-8 is drawn with U+FFFD but counted and mirrored as it is.
void fill_rows(QListWidget* listbox, const MergedListing& listing, const std::vector<std::string>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = new QListWidgetItem(QString::fromStdString(rows[i]));
        if (!rows[i].empty()) {
            const std::string& item = listing.items[i];
            row->setData(item_role, QByteArray(item.data(), static_cast<qsizetype>(item.size())));
        }
        listbox->addItem(row);
    }
}

// The marker replaces the pending row's text in place: a row selected while
// pending stays selected.
void replace_row(QListWidget* listbox, int index, const std::string& text)
{
    if (QListWidgetItem* row = listbox->item(index)) {
        row->setText(QString::fromStdString(text));
    }
}

} // namespace

void Interface::update_listboxes()
{
    const std::uint64_t refresh = ++refreshes_started_;
    set_status("Mise à jour des listes...");
    flush();
    auto input = std::make_shared<MarkingInput>();
    input->left_root = left_side->path();
    input->right_root = right_side->path();
    const std::vector<std::string> left_names = left_side->update_directories(input->left_root);
    const std::vector<std::string> right_names = right_side->update_directories(input->right_root);
    auto listing = std::make_shared<MergedListing>(merge_listing(left_names, right_names));
    input->items = listing->items;
    input->left_names = {left_names.begin(), left_names.end()};
    input->right_names = {right_names.begin(), right_names.end()};
    // Rows and index maps belong to the interface thread: the drain never
    // reads a map while it is being replaced. A refresh overtaken by a newer
    // one (a slow listing at start-up, then a folder choice) shows nothing:
    // its rows would describe roots the window no longer has.
    run_on_interface_thread([this, listing, input, refresh] {
        if (refresh != refreshes_started_.load()) {
            return;
        }
        left_side->clear_listbox();
        right_side->clear_listbox();
        fill_rows(left_side->listbox, *listing, listing->left_rows);
        fill_rows(right_side->listbox, *listing, listing->right_rows);
        left_indices = listing->left_indices;
        right_indices = listing->right_indices;
        reselect();
        start_marking(*input);
    });
}

void Interface::start_refresh()
{
    start_worker([this] { update_listboxes(); });
}

void Interface::start_marking(MarkingInput input)
{
    // Each refresh is a new generation: an overtaken pass stops at its next
    // item, and whatever it posted meanwhile is never applied.
    if (marking_cancel_) {
        marking_cancel_->store(true);
    }
    marking_cancel_ = std::make_shared<std::atomic<bool>>(false);
    input.generation = ++list_generation_;
    start_worker([this, input = std::move(input), cancel = marking_cancel_] {
        compare_directories(input, update_queue, *cancel);
    });
}

void Interface::process_queue()
{
    while (const std::optional<UpdateMessage> message = update_queue.try_pop()) {
        if (message->generation != list_generation_) {
            continue;
        }
        if (message->kind == UpdateMessage::Kind::done) {
            if (!mirror_running()) { // a mirror's status line is its own
                set_status("A l'arrêt");
                apply_panel();
            }
            break; // later messages wait for the next drain
        }
        apply_marking(*message);
    }
    QTimer::singleShot(100, this, &Interface::process_queue);
}

void Interface::apply_marking(const UpdateMessage& message)
{
    const std::string row = FileUtils::format_item(message.item, message.same);
    const bool left = message.kind != UpdateMessage::Kind::right;
    const bool right = message.kind != UpdateMessage::Kind::left;
    if (left) {
        if (const auto found = left_indices.find(message.item); found != left_indices.end()) {
            replace_row(left_side->listbox, found->second, row);
        }
    }
    if (right) {
        if (const auto found = right_indices.find(message.item); found != right_indices.end()) {
            replace_row(right_side->listbox, found->second, row);
        }
    }
}

void Interface::reselect()
{
    if (!selected_) {
        return;
    }
    const auto& indices = selected_->left ? left_indices : right_indices;
    const auto found = indices.find(selected_->item);
    if (found == indices.end()) {
        selected_.reset();
        return;
    }
    QListWidget* listbox = (selected_->left ? left_side : right_side)->listbox;
    const QSignalBlocker blocker(listbox);
    listbox->item(found->second)->setSelected(true);
}

void Interface::sync_scroll(int delta)
{
    const int direction = delta > 0 ? -1 : 1;
    for (const Side* side : {left_side.get(), right_side.get()}) {
        QScrollBar* bar = side->listbox->verticalScrollBar();
        bar->setValue(bar->value() + direction);
    }
}
