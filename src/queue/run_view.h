#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace torvix {

// What the scheduler needs from the front end that shows a batch: the table's rows, the
// settings panel's lock and the user's feedback. The window implements it; tests implement it
// headless. Every call is made on the GUI thread.
class RunView {
public:
    virtual ~RunView() = default;

    virtual void toast(const QString& msg) = 0;
    virtual void update_status() = 0;
    // A run starts: the elapsed time counts from zero and the load sampler runs.
    virtual void run_started() = 0;
    // The focus file changed or announced its duration: its remaining time is shown afresh.
    virtual void focus_changed() = 0;

    // Rows. `keep_ids` empty clears the selection; nothing keeps the current one.
    virtual void refresh_table(std::optional<QSet<QString>> keep_ids = std::nullopt) = 0;
    virtual void update_row(const QString& id) = 0;
    virtual void sync_row_buttons() = 0;
    virtual void apply_row_styles() = 0;
    // Repaints the status badges; with `renumber` the run's waiting tasks are numbered first.
    virtual void sync_run_badges(bool renumber) = 0;
    virtual QSet<QString> selected_ids() const = 0;
    // Selects the row alone and scrolls it to the middle of the table.
    virtual void focus_row(const QString& id) = 0;
    // A queue jump landed on this row: the short pulse that confirms it.
    virtual void play_jump_animation(int row) = 0;

    // Progress bars: the displayed value jumps (and is painted), or the target moves and the
    // bar glides towards it.
    virtual void paint_progress(const QString& id, double value) = 0;
    virtual void set_target(const QString& id, double value) = 0;
    virtual void start_smooth() = 0;
    // The list was cleared: progress, smoothing, focus row, anchor and sort state all go.
    virtual void forget_rows() = 0;

    // The settings panel: the pre-run commit (typed trim values first), the run lock, the
    // fast-cut rule and the start and stop buttons.
    virtual void commit_panel() = 0;
    virtual void set_params_enabled(bool enabled) = 0;
    virtual void refresh_copy_mode_ui() = 0;
    virtual void sync_start_button() = 0;

    // The run ended with the shutdown switch on.
    virtual void start_shutdown_countdown() = 0;
};

}  // namespace torvix
