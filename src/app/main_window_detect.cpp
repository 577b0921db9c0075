// The window's side of "自动检测片头片尾": which files are looked at, the background run with its
// progress in the status line, what stops it (a start, a clear, closing), and the result list
// whose checked choices become the files' own cuts.
#include "app/main_window.h"
#include "app/segment_review_dialog.h"
#include "core/app_paths.h"
#include "detect/print_cache.h"
#include "detect/segment_detector.h"
#include "queue/own_cuts.h"
#include "queue/prober.h"

#include <QDir>
#include <QFileInfo>

namespace torvix {

void MainWindow::detect_segments() {
    if (table_ctl_->busy()) {
        toast(tr("正在压缩，结束后再检测片头片尾"));
        return;
    }
    if (detector_ != nullptr && detector_->running()) {
        toast(tr("正在检测片头片尾…"));
        return;
    }
    std::vector<DetectInput> inputs;
    QStringList ids;
    for (const Task& t : tasks_) {
        if (cuts_changeable(t) && t.media && t.media->duration > 0.0) {
            inputs.push_back({t.input_path, t.media->duration});
            ids.append(t.id);
        }
    }
    if (inputs.empty()) {
        toast(tr("没有可检测的文件（需要已读出时长、尚未完成的文件）"));
        return;
    }
    const std::optional<QString> ffmpeg = prober_->ensure_ffmpeg();
    if (!ffmpeg) {
        toast(tr("未找到 ffmpeg，无法检测片头片尾"));
        return;
    }
    // Fingerprints are kept beside the settings: detecting a season again after adding an episode
    // decodes only the new one, even in a later session.
    set_print_cache_folder(QDir(contents_dir()).filePath(QStringLiteral("fingerprints")));
    delete detector_;
    detector_ = new SegmentDetector(*ffmpeg, this);
    // The run counts two steps a file; the line counts files.
    const auto files = static_cast<int>(inputs.size());
    connect(detector_, &SegmentDetector::progress, this, [this, files](int done, int total) {
        const int files_done = total > 0 ? static_cast<int>(1LL * done * files / total) : 0;
        toast(tr("正在检测片头片尾… %1/%2").arg(files_done).arg(files));
    });
    connect(detector_, &SegmentDetector::finished, this,
            [this, ids, ffmpeg = *ffmpeg](const std::vector<SegmentFinding>& findings) {
                show_detected(ids, findings, ffmpeg);
            });
    detector_->start(inputs);
    toast(tr("正在检测片头片尾… 0/%1").arg(inputs.size()));
}

SegmentReviewDialog* MainWindow::review_dialog() const {
    return qobject_cast<SegmentReviewDialog*>(review_dialog_.data());
}

void MainWindow::cancel_detection(const QString& why) {
    if (detector_ != nullptr && detector_->running()) {
        detector_->cancel();
        if (!why.isEmpty()) {
            toast(why);
        }
    }
}

void MainWindow::show_detected(const QStringList& ids, const std::vector<SegmentFinding>& findings,
                               const QString& ffmpeg) {
    if (findings.empty()) {
        return;  // cancelled: whoever cancelled has said so
    }
    std::vector<ReviewFile> files;
    for (std::size_t i = 0; i < findings.size() && i < static_cast<std::size_t>(ids.size()); ++i) {
        const Task* t = tasks_.find(ids[static_cast<int>(i)]);
        // A row removed, re-added or finished meanwhile is left out.
        if (t == nullptr || t->input_path != findings[i].path || !cuts_changeable(*t)) {
            continue;
        }
        files.push_back({t->id, QFileInfo(t->input_path).fileName(), findings[i]});
    }
    if (files.empty()) {
        toast(tr("检测结束，列表里的文件已变动"));
        return;
    }
    int found = 0;
    for (const ReviewFile& f : files) {
        found += (f.finding.opening || f.finding.ending) ? 1 : 0;
    }
    toast(tr("检测完成：%n 个文件中 %1 个找到片头或片尾", nullptr, static_cast<int>(files.size()))
              .arg(found));
    auto* dialog = new SegmentReviewDialog(std::move(files), ffmpeg, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(
        dialog, &SegmentReviewDialog::apply_requested, this,
        [this](const std::vector<CutsChoice>& choices) { table_ctl_->apply_file_cuts(choices); });
    review_dialog_ = dialog;
    dialog->open();
}

}  // namespace torvix
