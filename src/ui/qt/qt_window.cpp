// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/qt_window.hpp"

#include "ui/bar_scale.hpp"
#include "ui/qt/elided_label.hpp"
#include "ui/qt/side_panel.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How often the panel shows what workers changed: about display rate.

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
    // This range is a starting one; show_bar replaces the maximum when the first panel state
    // arrives.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    return bar;
}

// Compares before writing, since show_panel may bring the same text again and again; a label whose
// text has not changed is left alone.
void show_text(QLabel* label, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) {
        label->setText(shown);
    }
}

// QProgressBar works in int while the counts are 64-bit, so scale_bar first gives a pair that the
// bar can take. The maximum is set before the value because the bar ignores a value outside its
// range: with the maximum still at 100, a value of 250 out of 1000 would be dropped. The value is
// read again afterwards, as a smaller maximum may have reset it.
void show_bar(QProgressBar* bar, std::int64_t value, std::int64_t maximum)
{
    const ScaledBar scaled = scale_bar(value, maximum);
    if (bar->maximum() != scaled.maximum) {
        bar->setMaximum(scaled.maximum);
    }
    if (bar->value() != scaled.value) {
        bar->setValue(scaled.value);
    }
}

// A label as tall as `lines` lines whatever it holds: the panel keeps its
// height when a run fills an empty line, and the lists their rows.
void keep_lines(QLabel* label, int lines)
{
    const QMargins margins = label->contentsMargins();
    label->setFixedHeight(lines * label->fontMetrics().lineSpacing() + margins.top() + margins.bottom());
}

// A QLabel draws its text in the palette's WindowText colour, so the palette is copied, changed in
// that one role and set back. When the colour is already the wanted one, nothing is set.
void show_colour(QLabel* label, bool green)
{
    QPalette palette = label->palette();
    const QColor wanted = green ? QColor(Qt::darkGreen) : QColor(Qt::red);
    if (palette.color(QPalette::WindowText) != wanted) {
        palette.setColor(QPalette::WindowText, wanted);
        label->setPalette(palette);
    }
}

} // namespace

QtWindow::QtWindow(QMainWindow* window, const RootPair& roots, FileUtils::ConfigLocation settings, DiskAccess disk)
    : root(window)
{
    choose_folder_dialog = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(root, QString(), start);
    };
    root->setWindowTitle(QStringLiteral("Zembrill - Velmoranth"));
    // Without a window manager (a bare X server) maximising does nothing:
    // take the screen's size first.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        root->resize(screen->availableGeometry().size());
    }
    root->showMaximized();

    logic_ = std::make_unique<Interface>(*this, roots, std::move(settings), std::move(disk));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* search_frame = new QWidget;
    auto* search_grid = new QGridLayout(search_frame);
    layout->addWidget(search_frame, 1);
    for (const SideId which : {SideId::left, SideId::right}) {
        SidePanel::Actions actions{
            [this, which] { logic_->ask_directory(which); },
            [this, which](std::size_t row) { logic_->on_select(which, row); },
            [this](int delta) { logic_->sync_scroll(delta); },
            [this] { restore_selection(); },
        };
        (which == SideId::left ? left_side_ : right_side_) =
            std::make_unique<SidePanel>(search_grid, which == SideId::left ? 0 : 1, std::move(actions));
    }
    // The rows stay side by side whatever scrolls a list (keys, a selection
    // moving, a drag past the edge, the wheel): the other list follows.
    for (const SideId which : {SideId::left, SideId::right}) {
        QScrollBar* mine = side(which).listbox->verticalScrollBar();
        QScrollBar* other = side(which == SideId::left ? SideId::right : SideId::left).listbox->verticalScrollBar();
        connect(mine, &QScrollBar::valueChanged, other, [other](int top) {
            if (other->value() != top) {
                other->setValue(top);
            }
        });
    }
    search_grid->setRowStretch(0, 0);
    search_grid->setRowStretch(1, 0);
    search_grid->setRowStretch(2, 1);
    // Below this the lists would vanish: the window gets no smaller.
    for (const SideId which : {SideId::left, SideId::right}) {
        QListWidget* listbox = side(which).listbox;
        listbox->setMinimumSize(listbox->fontMetrics().averageCharWidth() * 24,
                                listbox->fontMetrics().lineSpacing() * 4 + 2 * listbox->frameWidth());
    }

    build_stats_frame();
    layout->addWidget(stats_frame_, 0);
    root->setCentralWidget(central);
    root->installEventFilter(this);
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), root);
    refresh->setContext(Qt::WindowShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { logic_->refresh(); });

    auto* panel_timer = new QTimer(this);
    connect(panel_timer, &QTimer::timeout, this, [this] { logic_->apply_panel(); });
    panel_timer->start(panel_interval_ms);
    QTimer::singleShot(drain_interval_ms, this, &QtWindow::process_queue);
    logic_->start();
}

// Members are destroyed in reverse order of declaration, so logic_ goes before the side panels
// that its view calls reach. Keep logic_ declared after them in the header.
QtWindow::~QtWindow()
{
    // Every worker stops and is joined while the widgets are still there.
    logic_->close();
}

void QtWindow::build_stats_frame()
{
    stats_frame_ = new QWidget;
    auto* layout = new QVBoxLayout(stats_frame_);
    status_label = left_label(layout, FileSync::at_rest_status);
    auto* spacer = new QLabel; // a blank spacer line
    spacer->setTextFormat(Qt::PlainText);
    layout->addWidget(spacer);
    stats_first_path_label = line_label(layout);
    stats_second_path_label = line_label(layout);
    stats_compare_label = left_label(layout, "\n\n");
    stats_action_label = line_label(layout);
    stats_sync_label = left_label(layout, "\n\n\n\n");
    keep_lines(stats_first_path_label, 1);
    keep_lines(stats_second_path_label, 1);
    keep_lines(stats_compare_label, 3);
    keep_lines(stats_action_label, 2); // a copy line and its destination; a summary and its second line
    keep_lines(stats_sync_label, 5);
    files_progress_bar = progress_bar(layout);
    size_progress_bar = progress_bar(layout);
    auto* sync_row = new QHBoxLayout;
    stats_sync_button = new QPushButton(QStringLiteral("Synchroniser"));
    sync_row->addWidget(stats_sync_button, 1);
    // Always there, working only during a run: the row never moves.
    stop_button = new QPushButton(QStringLiteral("Arrêter"));
    stop_button->setEnabled(false);
    sync_row->addWidget(stop_button, 0);
    problems_button = new QPushButton(QStringLiteral("Voir les problèmes"));
    problems_button->setEnabled(false);
    sync_row->addWidget(problems_button, 0);
    layout->addLayout(sync_row);
    auto* choices_row = new QHBoxLayout;
    keep_versions_box = new QCheckBox(QStringLiteral("Garder les versions (30 jours)"));
    keep_versions_box->setChecked(logic_->keep_versions());
    choices_row->addWidget(keep_versions_box, 0);
    compare_times_box = new QCheckBox(QString::fromUtf8(compare_times_box_text));
    compare_times_box->setChecked(logic_->compare_times());
    choices_row->addWidget(compare_times_box, 0);
    exclusions_button = new QPushButton(QString::fromUtf8(exclusions_button_text));
    choices_row->addWidget(exclusions_button, 0);
    exclusions_label = new QLabel;
    exclusions_label->setTextFormat(Qt::PlainText);
    choices_row->addWidget(exclusions_label, 1);
    layout->addLayout(choices_row);
    connect(stats_sync_button, &QPushButton::clicked, this, [this] { logic_->sync_directories(); });
    connect(stop_button, &QPushButton::clicked, this, [this] { logic_->stop_mirror(); });
    connect(problems_button, &QPushButton::clicked, this, [this] { logic_->show_problems(); });
    connect(keep_versions_box, &QCheckBox::toggled, this, [this](bool on) { logic_->set_keep_versions(on); });
    connect(compare_times_box, &QCheckBox::toggled, this, [this](bool on) { logic_->set_compare_times(on); });
    connect(exclusions_button, &QPushButton::clicked, this, [this] { logic_->edit_exclusions(); });
}

// The next shot is set only after the logic has finished, so the interval is a pause between two
// passes and slow passes do not pile up.
void QtWindow::process_queue()
{
    logic_->process_queue();
    QTimer::singleShot(drain_interval_ms, this, &QtWindow::process_queue);
}

// Replaces the whole list. The new rows carry no highlight, so a selection remembered on this side
// is forgotten; otherwise restore_selection would highlight the old index among rows that may hold
// other items. A selection on the other side stays.
void QtWindow::show_rows(SideId which, const std::vector<std::string>& rows)
{
    QListWidget* listbox = side(which).listbox;
    // Holds back the list's own signals, so the rebuild is not taken for a selection made by the
    // person. The scroll bar is a separate object and still moves the other list.
    const QSignalBlocker blocker(listbox);
    listbox->clear();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& row : rows) {
        texts.append(QString::fromStdString(row));
    }
    listbox->addItems(texts);
    if (selected_side_ == which) {
        selected_side_.reset();
    }
}

// item() gives null for an index outside the list, so such a row is ignored.
void QtWindow::show_row(SideId which, std::size_t index, const std::string& text)
{
    if (QListWidgetItem* row = side(which).listbox->item(static_cast<int>(index))) {
        row->setText(QString::fromStdString(text));
    }
}

// Remembers the selection for restore_selection, then brings both lists in line with it, so that
// at most one row is highlighted in the window. With the right side and index 3, the left list is
// cleared and row 3 of the right one is selected; with no side, both are cleared. Signals are
// blocked because a change made here would otherwise come back through SidePanel as a new
// selection.
void QtWindow::show_selection(std::optional<SideId> selected, std::size_t index)
{
    selected_side_ = selected;
    selected_row_ = index;
    for (const SideId which : {SideId::left, SideId::right}) {
        QListWidget* listbox = side(which).listbox;
        const QSignalBlocker blocker(listbox);
        if (selected == which) {
            // Selected in place: the list keeps its scroll position.
            if (QListWidgetItem* row = listbox->item(static_cast<int>(index)); row != nullptr && !row->isSelected()) {
                listbox->clearSelection();
                row->setSelected(true);
            }
        } else if (!listbox->selectedItems().isEmpty()) {
            listbox->clearSelection();
        }
        listbox->viewport()->update();
    }
}

// Called when a list loses its highlight by itself. It cannot call itself again, since
// show_selection blocks the signals that lead here.
void QtWindow::restore_selection()
{
    show_selection(selected_side_, selected_row_);
}

void QtWindow::show_root(SideId which, const std::string& text)
{
    side(which).label->set_full_text(QString::fromStdString(text));
}

void QtWindow::show_paths(const std::string& first, const std::string& second)
{
    stats_first_path_label->set_full_text(QString::fromStdString(first));
    stats_second_path_label->set_full_text(QString::fromStdString(second));
}

void QtWindow::show_path_colours(bool first_exists, bool second_exists)
{
    show_colour(stats_first_path_label, first_exists);
    show_colour(stats_second_path_label, second_exists);
}

void QtWindow::show_panel(const PanelState& state)
{
    show_text(status_label, state.status);
    show_text(stats_compare_label, state.summary);
    stats_action_label->set_full_text(QString::fromStdString(state.action));
    if (state.action_coloured) {
        show_colour(stats_action_label, state.action_colour == FileSync::TextColour::green);
    }
    show_text(stats_sync_label, state.statistics);
    show_bar(files_progress_bar, state.files_value, state.files_maximum);
    show_bar(size_progress_bar, state.size_value, state.size_maximum);
    // During a run its paths stay in sight: no root changes, no second run.
    stats_sync_button->setEnabled(!state.mirror_running);
    stop_button->setEnabled(state.mirror_running);
    for (const SideId which : {SideId::left, SideId::right}) {
        side(which).button->setEnabled(!state.mirror_running);
    }
    show_text(exclusions_label, state.exclusions);
    problems_button->setEnabled(!state.problems_offer.empty());
    if (!state.problems_offer.empty()) {
        problems_button->setText(QString::fromStdString(state.problems_offer));
    }
}

// repaint() draws at once, whereas update() would wait for the event loop, which a long operation
// on this thread holds up. The frame is null until build_stats_frame has run, and the logic exists
// before that.
void QtWindow::paint_now()
{
    if (stats_frame_ != nullptr) {
        stats_frame_->repaint();
    }
}

// The target is worked out once, before either list moves; reading the position again inside the
// loop would add `rows` twice. Scroll bars clamp what they are given: from position 5, a move of
// -8 asks for -3 and ends at 0.
void QtWindow::scroll_lists(int rows)
{
    // From the left list's position: the right one follows it anyway.
    const int top = side(SideId::left).listbox->verticalScrollBar()->value() + rows;
    for (const SideId which : {SideId::left, SideId::right}) {
        side(which).listbox->verticalScrollBar()->setValue(top);
    }
}

std::optional<std::string> QtWindow::choose_folder(const std::string& start)
{
    const QString chosen = choose_folder_dialog(QString::fromStdString(start));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

bool QtWindow::ask(const Question& question)
{
    if (answer_question) {
        return answer_question(question);
    }
    QMessageBox box(QMessageBox::Question, QString::fromStdString(question.title),
                    QString::fromStdString(question.text), QMessageBox::NoButton, root);
    box.setTextFormat(Qt::PlainText);
    QPushButton* go_on = box.addButton(QString::fromStdString(question.go_on), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QString::fromStdString(question.cancel), QMessageBox::RejectRole);
    box.setDefaultButton(cancel); // a stray Enter changes nothing on the copy
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go_on;
}

void QtWindow::show_problem_list(const std::string& title, const std::vector<std::string>& rows)
{
    if (problems_window == nullptr) {
        problems_window = new QDialog(root);
        auto* layout = new QVBoxLayout(problems_window);
        problems_list = new QListWidget;
        // Every row whole: a long path scrolls sideways rather than being cut.
        problems_list->setTextElideMode(Qt::ElideNone);
        problems_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        layout->addWidget(problems_list);
        problems_window->resize(root->width() * 2 / 3, root->height() / 2);
    }
    problems_window->setWindowTitle(QString::fromStdString(title));
    problems_list->clear();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string& row : rows) {
        texts.append(QString::fromStdString(row));
    }
    problems_list->addItems(texts);
    problems_window->show();
    problems_window->raise();
}

std::optional<std::string> QtWindow::edit_patterns(const PatternEditor& texts, const std::string& text)
{
    QDialog editor(root);
    editor.setWindowTitle(QString::fromStdString(texts.title));
    auto* layout = new QVBoxLayout(&editor);
    auto* hint = new QLabel(QString::fromStdString(texts.hint));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* lines = new QPlainTextEdit(QString::fromStdString(text));
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(lines);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QString::fromStdString(texts.ok), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromStdString(texts.cancel), QDialogButtonBox::RejectRole);
    ok->setDefault(false); // Enter is a new line in the text box
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &editor, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &editor, &QDialog::reject);
    editor.resize(root->width() / 3, root->height() / 2);
    lines->setFocus();
    if (editor.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return lines->toPlainText().toStdString();
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root && event->type() == QEvent::Close && !logic_->may_close()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
