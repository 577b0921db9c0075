/*
 * Shows one group box of controls per reviewed file and turns what stays checked into cuts. The
 * parts share one index: add_file() appends the controls of file i to rows_ in the order of
 * files_, and choices(), the accessors and the picture keys look both up by that number. Once the
 * rows exist, the constructor asks for the boundary pictures, which come back through signals
 * under a key "file:boundary". Boundary 0 is the opening's start, 1 its end and 2 the ending's
 * start. Pressing the apply button collects the choices from the controls, emits them and then
 * accepts the dialog.
 */
#include "app/segment_review_dialog.h"

#include "app/boundary_pictures.h"
#include "app/timecode_spin.h"
#include "core/timecode.h"
#include "detect/sure_cuts.h"
#include "palette/palette.h"
#include "table/detect_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace torvix {

namespace {

constexpr int PICTURE_HEIGHT = 90;  // a 16:9 picture 160 px wide
const char* const GREY = "color:" PAL_SLATE_400 ";";
const char* const NOTE = "color:" PAL_SLATE_600 ";";

QString confidence_text(FindingConfidence c) {
    return c == FindingConfidence::High
               ? QCoreApplication::translate("torvix::SegmentReviewDialog", "可信度高")
               : QCoreApplication::translate("torvix::SegmentReviewDialog", "可信度低");
}

// A found part reads as its confidence, then " · " and the note if there is one. A part not found
// shows the note alone when the note itself carries the reason, else "未找到" with the note after a
// "：", so the words do not appear twice.
QString note_text(bool found, FindingConfidence c, const DetectNote& n) {
    const QString note = detect_note_text(n);
    if (!found) {
        // The detection's own reasons already say "未找到：…".
        if (n.not_found) {
            return note;
        }
        return QCoreApplication::translate("torvix::SegmentReviewDialog", "未找到") +
               (note.isEmpty()
                    ? QString()
                    : QCoreApplication::translate("torvix::SegmentReviewDialog", "：") + note);
    }
    return confidence_text(c) + (note.isEmpty() ? QString() : QStringLiteral(" · ") + note);
}

// The size is fixed, so the grid keeps its layout when the "…" gives way to a picture, a failure
// text or nothing.
QLabel* picture_label(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(BOUNDARY_PICTURE_WIDTH, PICTURE_HEIGHT);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(
        QStringLiteral("background:" PAL_SLATE_900 ";color:" PAL_SLATE_400 ";border-radius:4px;"));
    l->setText(QStringLiteral("…"));
    return l;
}

// Frames at the very end of a file cannot be sought to: the picture is taken a little before.
double picture_time(double t, double duration) {
    // A duration of 0 counts as unknown and sets no upper limit. In a file of 100 s a boundary at
    // 100 s is taken at 99.9 s.
    if (duration > 0.0) {
        t = std::min(t, duration - 0.1);
    }
    // A file shorter than 0.1 s would give a negative time: 0.05 s yields -0.05, which becomes 0
    // here.
    return std::max(0.0, t);
}

// The time an editor stands for: what the detection found while the editor still shows it, so
// a time past the editor's range (TIMECODE_MAX_SECS, a long film's ending) or between its
// milliseconds is applied as found; the editor's own value once the user changed it.
double edited_or_found(const TimeCodeSpin* spin, double found) {
    // Repeats the editor's own limit and rounding to get the value it started with. A finding of
    // 12.34567 is shown as 12.346; while the editor still holds that, the difference is under half
    // a millisecond and 12.34567 is returned. One step to 12.347 differs by a whole millisecond,
    // so the editor's value counts.
    const double shown = std::round(std::clamp(found, 0.0, TIMECODE_MAX_SECS) * 1000.0) / 1000.0;
    return std::abs(spin->value() - shown) < 0.0005 ? found : spin->value();
}

}  // namespace

// The controls of one file. The widgets belong to their Qt parents and are only pointed at here,
// so deleting a Row leaves them alone.
struct SegmentReviewDialog::Row {
    QCheckBox* opening = nullptr;
    QCheckBox* ending = nullptr;
    TimeCodeSpin* op_start = nullptr;
    TimeCodeSpin* op_end = nullptr;
    TimeCodeSpin* end_start = nullptr;
    QLabel* op_note = nullptr;
    QLabel* end_note = nullptr;
    // Indexed by boundary number, the same one the picture keys carry.
    QLabel* pictures[3] = {nullptr, nullptr, nullptr};
};

SegmentReviewDialog::SegmentReviewDialog(std::vector<ReviewFile> files, const QString& ffmpeg,
                                         QWidget* parent)
    : QDialog(parent), files_(std::move(files)) {
    setWindowTitle(tr("自动检测片头片尾"));
    auto* outer = new QVBoxLayout(this);
    auto* intro =
        new QLabel(tr("勾选要去掉的片头和片尾，可修改时间；只有可信度高的结果默认勾选。"), this);
    intro->setWordWrap(true);
    outer->addWidget(intro);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    // The files go in strictly by index, because add_file() appends its row and rows_[i] has to
    // describe files_[i].
    for (int i = 0; i < static_cast<int>(files_.size()); ++i) {
        auto* box = new QGroupBox(files_[static_cast<size_t>(i)].name, body);
        auto* grid = new QGridLayout(box);
        add_file(grid, i);
        list->addWidget(box);
    }
    // Takes the spare height, so a short list stays at the top instead of its boxes being
    // stretched apart.
    list->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("应用"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    // The choices go out before accept(), so a directly connected receiver has the cuts before the
    // dialog reports itself accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        emit apply_requested(choices());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(900, 600);

    if (!ffmpeg.isEmpty()) {
        // Taken for the sharpest screen there is, so the picture stays sharp wherever the dialog
        // is moved.
        double dpr = devicePixelRatioF();
        for (const QScreen* screen : QGuiApplication::screens()) {
            dpr = std::max(dpr, screen->devicePixelRatio());
        }
        pictures_ = new BoundaryPictures(ffmpeg, boundary_picture_pixels(dpr), this);
        // Connected ahead of the first request, so that no result can arrive unheard.
        connect(pictures_, &BoundaryPictures::ready, this, &SegmentReviewDialog::on_picture);
        connect(pictures_, &BoundaryPictures::failed, this,
                &SegmentReviewDialog::on_picture_failed);
        for (int i = 0; i < file_count(); ++i) {
            const SegmentFinding& f = files_[static_cast<size_t>(i)].finding;
            // The key is what key_parts() takes apart again: the ending's start of file 3 is asked
            // for as "3:2". Parts that were not found are not asked for; add_file() has already
            // blanked their labels.
            const auto ask = [&](int boundary, double t) {
                pictures_->request(QStringLiteral("%1:%2").arg(i).arg(boundary), f.path,
                                   picture_time(t, f.duration));
            };
            if (f.opening) {
                ask(0, f.opening->start);
                ask(1, f.opening->end);
            }
            if (f.ending) {
                ask(2, f.ending->start);
            }
        }
    }
}

// A Row has no Qt parent and must be deleted by hand. This also has to stand in the file that
// defines Row, since the header only declares it.
SegmentReviewDialog::~SegmentReviewDialog() {
    for (Row* r : rows_) {
        delete r;
    }
}

void SegmentReviewDialog::add_file(QGridLayout* grid, int i) {
    const SegmentFinding& f = files_[static_cast<size_t>(i)].finding;
    auto* row = new Row;
    rows_.push_back(row);
    QWidget* box = grid->parentWidget();

    // A part that was not found gets editors at 0.0. They are disabled below, and choices() tests
    // the finding itself, so that zero does not become a cut.
    row->opening = new QCheckBox(tr("片头"), box);
    row->op_start = new TimeCodeSpin(box, f.opening ? f.opening->start : 0.0);
    row->op_end = new TimeCodeSpin(box, f.opening ? f.opening->end : 0.0);
    row->pictures[0] = picture_label(box);
    row->pictures[1] = picture_label(box);
    row->op_note =
        new QLabel(note_text(f.opening.has_value(), f.opening_confidence, f.opening_note), box);
    grid->addWidget(row->opening, 0, 0);
    grid->addWidget(row->op_start, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("–"), box), 0, 2);
    grid->addWidget(row->op_end, 0, 3);
    grid->addWidget(row->pictures[0], 0, 4);
    grid->addWidget(row->pictures[1], 0, 5);
    grid->addWidget(row->op_note, 0, 6);

    row->ending = new QCheckBox(tr("片尾"), box);
    row->end_start = new TimeCodeSpin(box, f.ending ? f.ending->start : 0.0);
    row->pictures[2] = picture_label(box);
    row->end_note =
        new QLabel(note_text(f.ending.has_value(), f.ending_confidence, f.ending_note), box);
    grid->addWidget(row->ending, 1, 0);
    grid->addWidget(row->end_start, 1, 1);
    grid->addWidget(new QLabel(tr("起"), box), 1, 2);
    grid->addWidget(row->pictures[2], 1, 4);
    grid->addWidget(row->end_note, 1, 6);
    // The notes' column takes the extra width; the controls keep their size and long notes have
    // room to wrap.
    grid->setColumnStretch(6, 1);

    // Brings the controls of one part into line with whether it was found. A found part keeps the
    // "…" of its pictures until a result replaces it; for a missing part the placeholder is
    // cleared.
    const auto set_up = [](bool found, QCheckBox* check, std::initializer_list<QWidget*> editors,
                           QLabel* note, std::initializer_list<QLabel*> pictures) {
        note->setWordWrap(true);
        note->setStyleSheet(QString::fromLatin1(found ? NOTE : GREY));
        check->setEnabled(found);
        for (QWidget* w : editors) {
            w->setEnabled(found);
        }
        for (QLabel* p : pictures) {
            if (!found) {
                p->setText(QString());
                p->setStyleSheet(QStringLiteral("background:" PAL_SLATE_100 ";border-radius:4px;"));
            }
        }
    };
    set_up(f.opening.has_value(), row->opening, {row->op_start, row->op_end}, row->op_note,
           {row->pictures[0], row->pictures[1]});
    set_up(f.ending.has_value(), row->ending, {row->end_start}, row->end_note, {row->pictures[2]});
    // Checked: what the command line's detection applies without asking.
    row->opening->setChecked(opening_is_sure(f));
    row->ending->setChecked(ending_is_sure(f));
    // An ending cut runs to the end of the file: a scene after the credits would go with it.
    // That is for the user to choose, never a default.
    if (f.ending && f.duration > 0.0) {
        // This must follow the default set above, as it can take the check away again. In a file
        // of 1500 s whose credits end at 1470 s, 30 s remain; if that is over the allowance, the
        // box starts unchecked and the note names the 30 seconds. The box stays enabled, so the
        // user can still choose the cut.
        const double after = f.duration - f.ending->end;
        if (after > ENDING_TAIL_ALLOWANCE_S) {
            row->ending->setChecked(false);
            row->end_note->setText(row->end_note->text() +
                                   tr("（片尾后还有 %n 秒内容，应用会一并删除）", nullptr,
                                      static_cast<int>(std::lround(after))));
        }
    }
}

// The finding is tested along with the check box because its times are read right after. An ending
// is handed over as a start time alone, and a file with nothing checked adds no entry.
std::vector<CutsChoice> SegmentReviewDialog::choices() const {
    std::vector<CutsChoice> out;
    for (int i = 0; i < file_count(); ++i) {
        const Row* r = rows_[static_cast<size_t>(i)];
        const SegmentFinding& f = files_[static_cast<size_t>(i)].finding;
        FileCuts cuts;
        if (f.opening && r->opening->isChecked()) {
            cuts.opening = Segment{edited_or_found(r->op_start, f.opening->start),
                                   edited_or_found(r->op_end, f.opening->end)};
        }
        if (f.ending && r->ending->isChecked()) {
            cuts.ending = edited_or_found(r->end_start, f.ending->start);
        }
        if (!cuts.empty()) {
            out.push_back({files_[static_cast<size_t>(i)].task_id, cuts});
        }
    }
    return out;
}

// Like the accessors below, this throws std::out_of_range for an index without a row; a negative
// one turns into a huge size_t and throws too.
QCheckBox* SegmentReviewDialog::opening_check(int i) const {
    return rows_.at(static_cast<size_t>(i))->opening;
}
QCheckBox* SegmentReviewDialog::ending_check(int i) const {
    return rows_.at(static_cast<size_t>(i))->ending;
}
TimeCodeSpin* SegmentReviewDialog::opening_start(int i) const {
    return rows_.at(static_cast<size_t>(i))->op_start;
}
TimeCodeSpin* SegmentReviewDialog::opening_end(int i) const {
    return rows_.at(static_cast<size_t>(i))->op_end;
}
TimeCodeSpin* SegmentReviewDialog::ending_start(int i) const {
    return rows_.at(static_cast<size_t>(i))->end_start;
}
QLabel* SegmentReviewDialog::opening_note(int i) const {
    return rows_.at(static_cast<size_t>(i))->op_note;
}
QLabel* SegmentReviewDialog::ending_note(int i) const {
    return rows_.at(static_cast<size_t>(i))->end_note;
}
// The file index is checked by at(), the boundary is not: it must be 0, 1 or 2.
QLabel* SegmentReviewDialog::picture(int i, int boundary) const {
    return rows_.at(static_cast<size_t>(i))->pictures[boundary];
}

namespace {

// Reverses the key built in the constructor: "3:2" gives {3, 2}. A missing or non-numeric part
// reads as 0.
std::pair<int, int> key_parts(const QString& key) {
    const QStringList p = key.split(u':');
    return {p.value(0).toInt(), p.value(1).toInt()};
}

}  // namespace

void SegmentReviewDialog::on_picture(const QString& key, const QImage& image) {
    const auto [i, b] = key_parts(key);
    QLabel* l = picture(i, b);
    l->setText(QString());
    // Scaled to the label's size in device pixels: on a 150 % or 200 % screen a picture of the
    // label's logical size would be blown up and blurred.
    const qreal dpr = l->devicePixelRatioF();
    QPixmap shown = QPixmap::fromImage(image).scaled(l->size() * dpr, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation);
    // On a 150 % screen the 160 × 90 label gets a picture of up to 240 × 135 pixels. Marking it
    // with the ratio 1.5 makes Qt draw it at 160 × 90 again; without this it would be too large
    // for the label.
    shown.setDevicePixelRatio(dpr);
    l->setPixmap(shown);
    emit picture_done(i, b);
}

// A failure ends in picture_done just as a success does, so whoever waits for a boundary is not
// left waiting. The reason goes into the tooltip, as the label has room for a few words only.
void SegmentReviewDialog::on_picture_failed(const QString& key, const QString& why) {
    const auto [i, b] = key_parts(key);
    QLabel* l = picture(i, b);
    l->setText(tr("无画面"));
    l->setToolTip(why);
    emit picture_done(i, b);
}

}  // namespace torvix
