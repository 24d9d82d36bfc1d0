// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/side_panel.hpp"

#include "ui/qt/elided_label.hpp"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

// Builds one side's button, path label and list in a grid column and turns what the person does
// there into calls on the given actions. Button presses and selection changes arrive as Qt
// signals, while wheel moves and mouse presses are caught by an event filter before the list sees
// them. The filter and the itemPressed handler share a flag, which lets a press on an already
// selected row count as a selection. The actions are called without a check, so each must be set.
SidePanel::SidePanel(QGridLayout* grid, int column, Actions actions) : actions_(std::move(actions))
{
    button = new QPushButton(QStringLiteral("Changer de directory"));
    label = new ElidedLabel;
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listbox = new QListWidget;
    listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    // The scroll value then counts rows, so the same value in both lists puts the same row at the
    // top.
    listbox->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The bar is hidden but still holds the position that the window links to the other list.
    listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listbox->setUniformItemSizes(true);
    // Mouse and wheel events of a scroll area go to its viewport, so the filter belongs there and
    // not on the list.
    listbox->viewport()->installEventFilter(this);

    grid->addWidget(button, 0, column);
    grid->addWidget(label, 1, column);
    grid->addWidget(listbox, 2, column);
    grid->setColumnStretch(column, 1);

    connect(button, &QPushButton::clicked, this, [this] { actions_.ask_directory(); });
    connect(listbox, &QListWidget::itemSelectionChanged, this, &SidePanel::selection_changed);
    // A press on the row that is already selected changes no selection, yet
    // it counts again.
    connect(listbox, &QListWidget::itemPressed, this, [this] {
        if (press_on_selected_row_) {
            press_on_selected_row_ = false;
            selection_changed();
        }
    });
}

// An empty selection is reported apart from a chosen row, so that the view can restore the
// highlight.
void SidePanel::selection_changed()
{
    const QList<QListWidgetItem*> selected = listbox->selectedItems();
    if (!selected.isEmpty()) {
        actions_.on_select(static_cast<std::size_t>(listbox->row(selected.first())));
    } else {
        actions_.selection_emptied();
    }
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != listbox->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Wheel) {
        // Both lists move one row per wheel event; the list under the
        // pointer must not scroll a second time by itself.
        actions_.sync_scroll(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Stops the event here, before the list handles it.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QListWidgetItem* item = listbox->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Must be read before the list handles the press: afterwards a newly pressed row would
        // look selected too.
        press_on_selected_row_ = item != nullptr && item->isSelected();
    }
    return QObject::eventFilter(watched, event);
}
