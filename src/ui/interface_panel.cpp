#include "ui/bar_scale.hpp"
#include "ui/elided_label.hpp"
#include "ui/interface.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <future>

namespace {

using FileSync::ProgressBar;
using FileSync::TextColour;

void show_text(QLabel* label, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) {
        label->setText(shown);
    }
}

void show_text(ElidedLabel* label, const std::string& text)
{
    label->set_full_text(QString::fromStdString(text));
}

void show_bar(QProgressBar* bar, std::int64_t value, std::int64_t maximum)
{
    ScaledBar scaled = scale_bar(value, maximum);
    // A bar of maximum 0 (an empty folder) would show the toolkit's busy
    // animation long after the run: draw it empty instead.
    if (scaled.maximum == 0) {
        scaled.maximum = 1;
    }
    if (bar->maximum() != scaled.maximum) {
        bar->setMaximum(scaled.maximum);
    }
    if (bar->value() != scaled.value) {
        bar->setValue(scaled.value);
    }
}

void show_colour(QLabel* label, TextColour colour)
{
    QPalette palette = label->palette();
    const QColor wanted = colour == TextColour::green ? QColor(Qt::darkGreen) : QColor(Qt::red);
    if (palette.color(QPalette::WindowText) != wanted) {
        palette.setColor(QPalette::WindowText, wanted);
        label->setPalette(palette);
    }
}

} // namespace

void Interface::set_status(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.status = text; });
}

void Interface::set_summary(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.summary = text; });
}

void Interface::set_action(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.action = text; });
}

void Interface::set_action(const std::string& text, TextColour colour)
{
    panel_.update([&](PanelState& state) {
        state.action = text;
        state.action_colour = colour;
        state.action_coloured = true;
    });
}

void Interface::set_statistics(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.statistics = text; });
}

void Interface::set_bar_value(ProgressBar bar, std::int64_t value)
{
    panel_.update([&](PanelState& state) { (bar == ProgressBar::files ? state.files_value : state.size_value) = value; });
}

void Interface::set_bar_maximum(ProgressBar bar, std::int64_t maximum)
{
    panel_.update(
        [&](PanelState& state) { (bar == ProgressBar::files ? state.files_maximum : state.size_maximum) = maximum; });
}

std::int64_t Interface::bar_maximum(ProgressBar bar)
{
    return panel_.bar_maximum(bar == ProgressBar::files);
}

bool Interface::update_for_count(std::uint64_t id, const PanelModel::Change& change)
{
    return panel_.update_if([&] { return compare_id.load() == id && !stopping_.load(); }, change);
}

void Interface::flush()
{
    // A worker never waits on painting: the panel timer shows its changes
    // within one display frame. On the interface thread, paint now.
    if (QThread::currentThread() != thread()) {
        return;
    }
    apply_panel();
    if (stats_frame != nullptr) {
        stats_frame->repaint();
    }
}

void Interface::apply_panel()
{
    const std::optional<PanelState> state = panel_.take_changes();
    if (!state || status_label == nullptr) {
        return;
    }
    show_text(status_label, state->status);
    show_text(stats_compare_label, state->summary);
    show_text(stats_action_label, state->action);
    if (state->action_coloured) {
        show_colour(stats_action_label, state->action_colour);
    }
    show_text(stats_sync_label, state->statistics);
    show_bar(files_progress_bar, state->files_value, state->files_maximum);
    show_bar(size_progress_bar, state->size_value, state->size_maximum);
}

void Interface::refresh_lists()
{
    // The mirror's last step: it has reset the panel, and the marking pass
    // that follows may set the status line again.
    mirror_owns_panel_.store(false);
    update_listboxes();
}

bool Interface::run_on_interface_thread(const std::function<void()>& task)
{
    if (QThread::currentThread() == thread()) {
        task();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard lock(closing_mutex_);
        if (closing_) {
            return false;
        }
        QMetaObject::invokeMethod(
            this,
            [task, done] {
                try {
                    task();
                    done->set_value();
                } catch (...) {
                    done->set_exception(std::current_exception());
                }
            },
            Qt::QueuedConnection);
    }
    // Never wait forever: once the window closes, its event loop is gone.
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stopping_.load()) {
            return false;
        }
    }
    finished.get(); // the task's failure, if any, is the worker's
    return true;
}

void Interface::post_apply_panel()
{
    post([this] { apply_panel(); });
}

void Interface::post(std::function<void()> task)
{
    std::lock_guard lock(closing_mutex_);
    if (!closing_) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    }
}

void Interface::start_worker(std::function<void()> task)
{
    workers_.start([this, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& error) {
            // A worker's last word: whatever failed is shown, nothing crashes.
            set_action(error.what());
            set_status("A l'arrêt");
        }
        post_apply_panel();
    });
}
