// The window's side of the output size estimates: the background measurement of each listed file
// (started after its probe, held during a run, cancelled when its row or its options go) and the
// correction a run's finished files give the estimates of the rest.
#include "app/main_window.h"
#include "queue/prober.h"
#include "queue/quality_search.h"
#include "table/table_controller.h"
#include "table/task_model.h"

namespace torvix {

void MainWindow::build_measurer() {
    SizeMeasure measure;
    if (options_.measure_sizes) {
        measure = options_.size_measure;
        if (!measure) {
            measure = measure_estimate;
        }
    }
    measurer_ = new SizeMeasurer(
        tasks_, store_.options(), run_, std::move(measure),
        [this] { return prober_->ensure_ffmpeg(); }, this);
    measurer_->set_priority(options_.measure_priority);
    table_ctl_->model()->set_estimates(&measurer_->estimates());
}

void MainWindow::connect_measurer() {
    SizeEstimates& est = measurer_->estimates();
    connect(measurer_, &SizeMeasurer::measured, table_ctl_, &TableController::update_row);
    connect(prober_, &Prober::media_changed, measurer_, &SizeMeasurer::media_changed);
    // A file's own cuts change what it keeps: measured again under them.
    connect(table_ctl_, &TableController::cuts_changed, measurer_, &SizeMeasurer::kick);
    // Rows removed or the list emptied: a measurement of a file that left is not wanted.
    TaskTableModel* model = table_ctl_->model();
    connect(model, &QAbstractItemModel::modelReset, measurer_, &SizeMeasurer::list_changed);
    connect(model, &QAbstractItemModel::rowsRemoved, measurer_, &SizeMeasurer::list_changed);

    Scheduler* s = scheduler_;
    connect(s, &Scheduler::run_started, this, [this, &est] {
        measurer_->pause_for_run();
        est.start_run();
    });
    connect(s, &Scheduler::encode_started, this, [this, &est](const QString& id) {
        if (const Task* t = tasks_.find(id)) {
            est.encode_started(*t, store_.options());
        }
    });
    // An encode that found its file replaced: what the run learns from it is measured against
    // an estimate for the file it encodes.
    connect(s, &Scheduler::source_changed, this, [this, &est](const QString& id) {
        if (const Task* t = tasks_.find(id)) {
            est.encode_started(*t, store_.options());
            measurer_->media_changed(id);
        }
    });
    connect(s, &Scheduler::task_changed, this, [this, &est](const QString& id) {
        const Task* t = tasks_.find(id);
        if (t == nullptr) {
            return;
        }
        const std::optional<double> before = est.correction(store_.options());
        est.task_changed(*t);
        if (est.correction(store_.options()) != before) {
            table_ctl_->refresh_estimates();
        }
    });
    // The end of a run (and any change of statuses) lets the measuring go on.
    connect(s, &Scheduler::tasks_changed, measurer_, &SizeMeasurer::kick);
    connect(s, &Scheduler::run_lock_changed, measurer_, [this, &est](bool locked) {
        if (!locked) {
            const bool corrected = est.correction(store_.options()).has_value();
            est.end_run();
            if (corrected) {
                table_ctl_->refresh_estimates();
            }
            measurer_->kick();
        }
    });
}

}  // namespace torvix
