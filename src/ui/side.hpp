#pragma once

#include <QObject>
#include <Qt>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ElidedLabel;
class Interface;
class QListWidget;
class QPushButton;

// The role under which a row keeps its item's exact name (a QByteArray).
inline constexpr int item_role = Qt::UserRole;

// One side of the window: its root, the button that changes it, the path
// label and the list of rows.
class Side : public QObject {
    Q_OBJECT

public:
    Side(Interface& interface, std::string path, int column, std::function<void(int)> sync_scroll);
    Q_DISABLE_COPY_MOVE(Side)

    std::string path() const;
    // Lists the root's top-level entries (on the calling thread) into
    // `directories` and returns them; `root` is the root as the caller read it.
    std::vector<std::string> update_directories(const std::string& root);
    void clear_listbox();
    void on_select();
    void ask_directory();

    Interface& interface;
    QPushButton* button = nullptr;
    ElidedLabel* label = nullptr;
    QListWidget* listbox = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    mutable std::mutex mutex_; // the root and its names are read by workers
    std::string path_;
    std::vector<std::string> directories_;
    std::function<void(int)> sync_scroll_;
    bool press_on_selected_row_ = false;
};

// The root as its label shows it: "\" shown as "/", then "...".
std::string path_label_text(const std::string& path);
