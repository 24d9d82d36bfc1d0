#include "ui/side.hpp"

#include "core/entry_info.hpp"
#include "core/path_text.hpp"
#include "settings/saved_pair.hpp"
#include "ui/elided_label.hpp"
#include "ui/interface.hpp"
#include "ui/start_roots.hpp"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <optional>

std::string path_label_text(const std::string& path)
{
    std::string text = path;
    if (FileUtils::native_style == FileUtils::PathStyle::windows) {
        std::replace(text.begin(), text.end(), '\\', '/');
    }
    return text + "...";
}

Side::Side(Interface& owner, std::string path, int column, std::function<void(int)> sync_scroll)
    : interface(owner), path_(std::move(path)), sync_scroll_(std::move(sync_scroll))
{
    button = new QPushButton(QStringLiteral("Changer de directory"));
    label = new ElidedLabel(QString::fromStdString(path_label_text(path_)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listbox = new QListWidget;
    listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    listbox->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listbox->setUniformItemSizes(true);
    listbox->viewport()->installEventFilter(this);

    interface.search_grid->addWidget(button, 0, column);
    interface.search_grid->addWidget(label, 1, column);
    interface.search_grid->addWidget(listbox, 2, column);
    interface.search_grid->setColumnStretch(column, 1);

    connect(button, &QPushButton::clicked, this, &Side::ask_directory);
    connect(listbox, &QListWidget::itemSelectionChanged, this, &Side::on_select);
    // A press on the row that is already selected changes no selection, yet
    // it counts again.
    connect(listbox, &QListWidget::itemPressed, this, [this] {
        if (press_on_selected_row_) {
            press_on_selected_row_ = false;
            on_select();
        }
    });
}

std::string Side::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

std::vector<std::string> Side::update_directories(const std::string& root)
{
    const std::vector<std::string> names = interface.list_root(root);
    std::lock_guard lock(mutex_);
    directories_ = names;
    return names;
}

void Side::clear_listbox()
{
    listbox->clear();
}

void Side::on_select()
{
    const QList<QListWidgetItem*> selected = listbox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // One selection for both lists.
    Side& other = interface.left_side.get() == this ? *interface.right_side : *interface.left_side;
    if (!other.listbox->selectedItems().isEmpty()) {
        const QSignalBlocker blocker(other.listbox);
        other.listbox->clearSelection();
        other.listbox->viewport()->update();
    }
    const QByteArray item = selected.first()->data(item_role).toByteArray();
    interface.select_item(this == interface.left_side.get(),
                          item.isEmpty() ? std::nullopt : std::optional<std::string>(item.toStdString()));
}

void Side::ask_directory()
{
    const std::string current = path();
    const std::string start = FileUtils::exists(current) ? current : dialog_fallback_folder();
    const QString chosen = interface.choose_folder(QString::fromStdString(start));
    if (chosen.isEmpty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        path_ = chosen.toStdString();
    }
    label->set_full_text(QString::fromStdString(path_label_text(chosen.toStdString())));
    interface.start_refresh();
    try {
        FileUtils::save_directories(interface.left_side->path(), interface.right_side->path());
    } catch (const std::exception& error) {
        interface.set_action(std::string("Impossible d'enregistrer les dossiers: ") + error.what());
        interface.flush();
    }
}

bool Side::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != listbox->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Wheel) {
        // Both lists move one row per wheel event; the list under the
        // pointer must not scroll a second time by itself.
        sync_scroll_(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QListWidgetItem* item = listbox->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        press_on_selected_row_ = item != nullptr && item->isSelected();
    }
    return QObject::eventFilter(watched, event);
}
