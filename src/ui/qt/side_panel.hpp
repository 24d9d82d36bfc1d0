// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>

class ElidedLabel;
class QGridLayout;
class QListWidget;
class QPushButton;

// One side's widgets in a column of the upper area: the button that changes
// its root, the root's path label and the list. It forwards presses, row
// selections and wheel events; what they do is the window logic's.
class SidePanel : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> ask_directory;
        std::function<void(std::size_t row)> on_select;
        std::function<void(int delta)> sync_scroll;
        // The list lost its highlight by itself (a click on the empty space
        // below the rows, Ctrl+click, Ctrl+Space): the view draws it again.
        std::function<void()> selection_emptied;
    };

    SidePanel(QGridLayout* grid, int column, Actions actions);
    Q_DISABLE_COPY_MOVE(SidePanel)

    QPushButton* button = nullptr;
    ElidedLabel* label = nullptr;
    QListWidget* listbox = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selection_changed();

    Actions actions_;
    bool press_on_selected_row_ = false;
};
