#pragma once

#include "detect/segment_finding.h"
#include "queue/own_cuts.h"

#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;

namespace torvix {

class BoundaryPictures;
class TimeCodeSpin;

// One file of the result list: its task and what the detection found in it.
struct ReviewFile {
    QString task_id;
    QString name;
    SegmentFinding finding;
};

// The result list of the opening and ending detection ("自动检测片头片尾"): per file the opening
// and the ending found, each with how sure the detection is and how it was found, the picture at
// each boundary, a check box and time editors. Only sure (High) results start checked. "应用"
// asks for the checked choices to be applied (apply_requested) and closes the dialog accepted;
// "取消" closes it and asks for nothing. A part that was not found is shown greyed with the
// reason and cannot be checked.
class SegmentReviewDialog : public QDialog {
    Q_OBJECT
public:
    // `ffmpeg` makes the boundary pictures; empty: none are made.
    SegmentReviewDialog(std::vector<ReviewFile> files, const QString& ffmpeg,
                        QWidget* parent = nullptr);
    ~SegmentReviewDialog() override;

    // The checked parts of every file with at least one checked, with the times as edited.
    std::vector<CutsChoice> choices() const;

    // The controls of file `i`, for tests and screen readers alike.
    QCheckBox* opening_check(int i) const;
    QCheckBox* ending_check(int i) const;
    TimeCodeSpin* opening_start(int i) const;
    TimeCodeSpin* opening_end(int i) const;
    TimeCodeSpin* ending_start(int i) const;
    QLabel* opening_note(int i) const;
    QLabel* ending_note(int i) const;
    // The picture labels at the opening's start and end and at the ending's start.
    QLabel* picture(int i, int boundary) const;
    int file_count() const { return static_cast<int>(rows_.size()); }

signals:
    // "应用" was pressed: these cuts are to become the files' own (see choices()).
    void apply_requested(const std::vector<CutsChoice>& choices);
    // A boundary picture was shown (or its failure noted in its place).
    void picture_done(int file, int boundary);

private:
    struct Row;
    void add_file(QGridLayout* grid, int i);
    void on_picture(const QString& key, const QImage& image);
    void on_picture_failed(const QString& key, const QString& why);

    std::vector<ReviewFile> files_;
    std::vector<Row*> rows_;
    BoundaryPictures* pictures_ = nullptr;
};

}  // namespace torvix
