/*
 * Shows one task's details as a column of cards under a header with name and status, with buttons
 * to copy, open the folder and close. The constructor does all the building: it checks the source
 * file, has info_sections make the list, and turns each section into a card. That list is kept, so
 * copying later uses the same rows the cards were built from. Feedback goes out through signals
 * and is not displayed here.
 */
#include "table/task_info_dialog.h"

#include "palette/palette.h"
#include "platform/reveal.h"
#include "table/cell_values.h"
#include "table/formatting.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

namespace torvix {

namespace {

// The style sheet is read as Latin-1, so the literals passed in should stay plain ASCII; the
// visible text comes separately as a QString.
QPushButton* button(const QString& text, const char* qss, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString::fromLatin1(qss));
    return b;
}

// Returns the frame and hands its layout back through the pointer, so the caller can fill it. The
// frame owns the layout but has no parent itself until the caller's result is added to the column.
QFrame* card(QVBoxLayout** layout) {
    auto* frame = new QFrame();
    frame->setObjectName(QStringLiteral("infoCard"));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(14, 12, 14, 14);
    (*layout)->setSpacing(8);
    return frame;
}

QLabel* section_title(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("infoSection"));
    return title;
}

}  // namespace

// The task is moved into task_, so the body must read task_ and not the parameter. Options, run
// state and estimates are used only while building; later changes to them do not reach an open
// dialog.
TaskInfoDialog::TaskInfoDialog(Task task, const BatchOptions& options, const RunState& run,
                               QWidget* parent, const SizeEstimates* est)
    : QDialog(parent), task_(std::move(task)) {
    // Whether the file is there is decided once, now, and holds until the dialog closes.
    const QFileInfo file(task_.input_path);
    // isFile() is false for a folder as well, so a path that now names a directory counts as
    // missing.
    exists_ = !task_.input_path.isEmpty() && file.isFile();
    // Stays empty when the file is missing, and the row for the modification time then shows the
    // dash.
    std::optional<QDateTime> mtime;
    if (exists_) {
        mtime = file.lastModified();
    }

    setWindowTitle(tr("文件信息"));
    setMinimumSize(760, 660);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 18, 22, 18);
    outer->setSpacing(12);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    name_label_ = new QLabel(
        task_.input_name.isEmpty() ? QString::fromUtf8(PLACEHOLDER) : task_.input_name, this);
    name_label_->setObjectName(QStringLiteral("name_label"));
    name_label_->setStyleSheet(
        QStringLiteral("color:" PAL_SLATE_L19 ";font-size:15px;font-weight:800;"));
    name_label_->setWordWrap(false);
    // The name takes all the spare width through its stretch of 1, which leaves the badges beside
    // it at their natural size.
    head->addWidget(name_label_, 1);
    status_badge_ = new QLabel(status_name(task_, run), this);
    status_badge_->setObjectName(QStringLiteral("status_badge"));
    status_badge_->setStyleSheet(status_style(task_, run));
    head->addWidget(status_badge_);
    // The badge is created only in this case, so missing_badge_ points to a label only when the
    // source was missing at opening.
    if (!exists_) {
        missing_badge_ = new QLabel(tr("文件不存在"), this);
        missing_badge_->setObjectName(QStringLiteral("missing_badge"));
        missing_badge_->setStyleSheet(
            QStringLiteral(PAL_ERROR_NOTE_QSS "border-radius:12px;"
                                              "padding:3px 10px;font-size:12px;font-weight:700;"));
        head->addWidget(missing_badge_);
    }
    outer->addLayout(head);

    auto* scroll = new QScrollArea(this);
    // Lets the inner widget follow the width of the view. With the horizontal bar switched off,
    // long values have to wrap or scroll inside their own field.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    // Has to come after exists_ and mtime are settled, because the file and failure sections
    // depend on them.
    info_dump_ = info_sections(task_, options, run, exists_, mtime, est);
    for (const InfoSection& section : info_dump_) {
        // Recognises the path section by its translated title, so context and source text must
        // equal those in info_sections. The card gets the raw path, not the row's value, which
        // would be a dash for an empty path.
        column->addWidget(section.title == QCoreApplication::translate("TaskInfo", "完整路径")
                              ? path_card(task_.input_path)
                              : info_section(section));
    }
    // Takes up the height left over, so that few cards stay at the top and are not stretched.
    column->addStretch(1);
    scroll->setWidget(inner);
    // The cards lie on the dialog's white, not on the scroll area's own fill.
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which switches auto-fill on for the widget it is given.
    inner->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    // The PAL_ names are joined to the text around them by the compiler, so each has to be a
    // string literal.
    btn_copy_ =
        button(tr("复制完整信息"),
               "QPushButton{background:" PAL_BRAND ";color:" PAL_WHITE
               ";border:none;border-radius:11px;"
               "font-weight:700;font-size:13.5px;}QPushButton:hover{background:" PAL_INDIGO_700
               ";}"
               "QPushButton:pressed{background:" PAL_INDIGO_800 ";}",
               this);
    btn_open_ = button(tr("打开所在文件夹"),
                       "QPushButton{background:" PAL_INDIGO_L97 ";color:" PAL_BRAND
                       ";border:none;"
                       "border-radius:11px;font-weight:700;font-size:13.5px;}"
                       "QPushButton:hover{background:" PAL_INDIGO_L95 ";}",
                       this);
    btn_close_ = button(tr("关闭"),
                        "QPushButton{background:" PAL_WHITE ";color:" PAL_SLATE_500
                        ";border:1px solid " PAL_SLATE_L93_2
                        ";"
                        "border-radius:11px;font-weight:700;font-size:13.5px;}"
                        "QPushButton:hover{background:" PAL_BLUE_L98 ";color:" PAL_SLATE_700 ";}",
                        this);
    btn_open_ = button(tr("打开所在文件夹"),
                       "QPushButton{background:#eef0ff;color:#4f46e5;border:none;"
                       "border-radius:11px;font-weight:700;font-size:13.5px;}"
                       "QPushButton:hover{background:#e3e6ff;}",
                       this);
    btn_close_ = button(tr("关闭"),
                        "QPushButton{background:#fff;color:#64748b;border:1px solid #e6eaf3;"
                        "border-radius:11px;font-weight:700;font-size:13.5px;}"
                        "QPushButton:hover{background:#f6f8fd;color:#334155;}",
                        this);
    btn_copy_->setObjectName(QStringLiteral("copy_button"));
    btn_open_->setObjectName(QStringLiteral("open_button"));
    btn_close_->setObjectName(QStringLiteral("close_button"));
    for (QPushButton* b : {btn_copy_, btn_open_, btn_close_}) {
        // Push buttons in a QDialog are auto-default, so Enter could press one of them; this turns
        // that off.
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    outer->addLayout(buttons);
    connect(btn_copy_, &QPushButton::clicked, this, &TaskInfoDialog::copy_to_clipboard);
    connect(btn_open_, &QPushButton::clicked, this, &TaskInfoDialog::open_folder);
    connect(btn_close_, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel* TaskInfoDialog::info_key(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("infoKey"));
    return label;
}

// Shows the dash for an empty value and lets the text be selected with the mouse, so a single
// value can be copied without the copy button.
QLabel* TaskInfoDialog::info_val(const QString& text) {
    auto* label = new QLabel(text.isEmpty() ? QString::fromUtf8(PLACEHOLDER) : text);
    label->setObjectName(QStringLiteral("infoVal"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Draws wide sections as one pair a line and the others as two pairs a line. Widgets are made
// without a parent and get one when the layout holding them belongs to the card.
QWidget* TaskInfoDialog::info_section(const InfoSection& section) {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(&layout);
    layout->addWidget(section_title(section.title));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(7);
    if (section.wide) {
        // One pair a line, the value wrapped across the card; ffmpeg's lines as it printed them.
        for (size_t i = 0; i < section.rows.size(); ++i) {
            const auto& [key, value] = section.rows[i];
            QLabel* val = info_val(value);
            val->setWordWrap(true);
            if (i == 0) {
                val->setStyleSheet(QStringLiteral("color:" PAL_RED_700 ";"));  // the cause itself
            } else if (value.contains(u'\n')) {
                // A line break marks a block of output. The other object name lets a style sheet
                // treat it apart, and the fixed-width font keeps its columns lined up.
                val->setObjectName(QStringLiteral("infoLog"));
                val->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            }
            // Top alignment keeps the key level with the first line of a value that wraps or has
            // many lines.
            grid->addWidget(info_key(key), static_cast<int>(i), 0, Qt::AlignTop);
            grid->addWidget(val, static_cast<int>(i), 1);
        }
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        return frame;
    }
    // Two pairs per grid row; the value columns take the extra width. A path gets a line of its
    // own in a field, whole however long it is (scrolled, never clipped).
    int placed = 0;
    std::optional<QString> path;
    for (const auto& [key, value] : section.rows) {
        // Compared with the key that estimate_section writes, in the same translation context. The
        // path is only remembered here, because its row depends on how many pairs are placed in
        // all.
        if (key == QCoreApplication::translate("TaskInfo", "输出路径")) {
            path = value;
            continue;
        }
        // Each pair takes two grid columns, key then value. The third pair (placed = 2) goes to
        // row 1, column 0, and the fourth (placed = 3) to row 1, column 2. The skipped path does
        // not raise the count, so it leaves no gap.
        const int row = placed / 2;
        const int col = 2 * (placed % 2);
        grid->addWidget(info_key(key), row, col);
        grid->addWidget(info_val(value), row, col + 1);
        ++placed;
    }
    // Columns 1 and 3 hold the values and share the spare width equally; the key columns stay as
    // narrow as their text.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    if (path) {
        // Rounds up to the first free row: five pairs fill rows 0 to 2 and the path goes to row 3,
        // while four pairs put it in row 2.
        const int row = (placed + 1) / 2;
        output_field_ = new QLineEdit(*path);
        output_field_->setObjectName(QStringLiteral("flatfield"));
        output_field_->setReadOnly(true);
        // Puts the cursor at the start so that a long path shows its beginning, not its end.
        output_field_->setCursorPosition(0);
        output_field_->setToolTip(*path);
        grid->addWidget(info_key(tr("输出路径")), row, 0);
        // Spans the three columns right of the key, so the field is as wide as both value columns
        // together.
        grid->addWidget(output_field_, row, 1, 1, 3);
    }
    layout->addLayout(grid);
    return frame;
}

// Shows the source path in a read-only field that scrolls, so a path longer than the card can
// still be read and selected. An empty path leaves the field empty, with no dash.
QWidget* TaskInfoDialog::path_card(const QString& path) {
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(&layout);
    layout->addWidget(section_title(tr("完整路径")));
    path_field_ = new QLineEdit(path);
    path_field_->setObjectName(QStringLiteral("flatfield"));
    path_field_->setReadOnly(true);
    path_field_->setCursorPosition(0);
    path_field_->setToolTip(path);
    layout->addWidget(path_field_);
    return frame;
}

QString TaskInfoDialog::copy_text() const {
    // The export time is read at each call, so two copies from one dialog can differ in that line
    // while the sections stay the same.
    return full_info_text(task_, info_dump_, QDateTime::currentDateTime());
}

void TaskInfoDialog::copy_to_clipboard() {
    QApplication::clipboard()->setText(copy_text());
    emit message(tr("完整信息已复制到剪贴板"));
}

// Picks the output or the source, checks that it is there, then asks the platform to reveal it. A
// missing file and a failed reveal are reported through different signals.
void TaskInfoDialog::open_folder() {
    // A finished file shows its output, as the main window's command does; a dropped larger
    // output leaves the source as the file to show.
    const bool done = task_.status == TaskStatus::Completed && !task_.larger_dropped;
    // A completed task without a recorded output path gives an empty string here, which the next
    // check turns into the missing-file message.
    const QString path = done ? task_.output_path.value_or(QString()) : task_.input_path;
    // The conditional covers the whole test. An output is looked up on disk at each click, while
    // the source relies on the answer stored when the dialog was built.
    if (done ? path.isEmpty() || !QFileInfo(path).isFile() : !exists_) {
        emit float_message(tr("被压缩文件不存在"));
        return;
    }
    const QString error = platform::reveal_file(path);
    // The returned text is the error itself; an empty one counts as success and nothing is
    // reported.
    if (!error.isEmpty()) {
        emit message(tr("打开失败：") + error);
    }
}

}  // namespace torvix
