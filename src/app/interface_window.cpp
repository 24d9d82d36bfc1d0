#include "settings/saved_pair.hpp"
#include "core/entry_info.hpp"
#include "ui/elided_label.hpp"
#include "ui/interface.hpp"
#include "ui/root_names.hpp"
#include "ui/side.hpp"
#include "ui/start_roots.hpp"

#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the panel shows what workers changed: about display rate.
constexpr int panel_interval_ms = 30;
constexpr int drain_interval_ms = 100;

// Every label is plain text: a name may hold "<" or a tag.
QLabel* left_label(QVBoxLayout* layout, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    return label;
}

// A path or action line: it never widens the window.
ElidedLabel* line_label(QVBoxLayout* layout)
{
    auto* label = new ElidedLabel;
    layout->addWidget(label);
    return label;
}

QProgressBar* progress_bar(QVBoxLayout* layout)
{
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    return bar;
}

} // namespace

Interface::Interface(QMainWindow* window) : root(window)
{
    choose_folder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(root, QString(), start);
    };
    path_exists = FileUtils::exists;
    list_root = root_names;
    compare_id = 0;
    root->setWindowTitle(QStringLiteral("Zembrill - Velmoranth"));
    // Without a window manager (a bare X server) maximising does nothing:
    // take the screen's size first.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        root->resize(screen->availableGeometry().size());
    }
    root->showMaximized();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    search_frame = new QWidget;
    search_grid = new QGridLayout(search_frame);
    layout->addWidget(search_frame, 1);

    const RootPair roots = start_roots(FileUtils::load_directories());
    const auto scroll = [this](int delta) { sync_scroll(delta); };
    left_side = std::make_unique<Side>(*this, roots.left, 0, scroll);
    right_side = std::make_unique<Side>(*this, roots.right, 1, scroll);
    search_grid->setRowStretch(0, 0);
    search_grid->setRowStretch(1, 0);
    search_grid->setRowStretch(2, 1);

    build_stats_frame();
    layout->addWidget(stats_frame, 0);
    root->setCentralWidget(central);

    panel_timer_ = new QTimer(this);
    connect(panel_timer_, &QTimer::timeout, this, &Interface::apply_panel);
    panel_timer_->start(panel_interval_ms);
    QTimer::singleShot(drain_interval_ms, this, &Interface::process_queue);
    start_worker([this] { update_listboxes(); });
}

void Interface::build_stats_frame()
{
    stats_frame = new QWidget;
    auto* layout = new QVBoxLayout(stats_frame);
    status_label = left_label(layout, "A l'arrêt");
    auto* spacer = new QLabel; // a blank spacer line
    spacer->setTextFormat(Qt::PlainText);
    layout->addWidget(spacer);
    stats_first_path_label = line_label(layout);
    stats_second_path_label = line_label(layout);
    stats_compare_label = left_label(layout, "\n\n");
    stats_action_label = line_label(layout);
    stats_sync_label = left_label(layout, "\n\n\n\n");
    files_progress_bar = progress_bar(layout);
    size_progress_bar = progress_bar(layout);
    stats_sync_button = new QPushButton(QStringLiteral("Synchroniser"));
    layout->addWidget(stats_sync_button);
    connect(stats_sync_button, &QPushButton::clicked, this, &Interface::sync_directories);
}

Interface::~Interface()
{
    // From here on no worker posts to the interface thread nor waits on it;
    // counts, marking passes and a running mirror stop at their next check.
    {
        std::lock_guard lock(closing_mutex_);
        closing_ = true;
    }
    stopping_.store(true);
    if (marking_cancel_) {
        marking_cancel_->store(true);
    }
    panel_.locked([this] { ++compare_id; });
    workers_.join_all();
}
