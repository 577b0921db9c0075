// An output that comes out larger than its source, from a real encode to what the row and the
// info dialog say: kept and marked with the switch off, deleted with the source kept and the row
// "已跳过：压缩后更大" with it on.
#include "queue/scheduler_fixture.h"
#include "support/failure_words.h"
#include "table/cell_values.h"
#include "table/formatting.h"
#include "table/log_text.h"
#include "table/table_controller.h"
#include "table/task_info.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace torvix {
namespace {

using test::SchedulerTest;
using test::wait_until;

class LargerOutput : public SchedulerTest {
protected:
    ProgressMap disp;
    TaskTableModel model{tasks, settings, run, disp};

    QString cell(const QString& id, int column, int role = Qt::DisplayRole) const {
        return model.data(model.index(tasks.index_of(id), column), role).toString();
    }
    // The info dialog's value for `key` in any section, empty when it has none.
    QString info(const QString& id, const QString& key) {
        const Task& t = task(id);
        for (const InfoSection& sec : info_sections(t, settings, run, true, std::nullopt)) {
            for (const auto& [k, v] : sec.rows) {
                if (k == key) {
                    return v;
                }
            }
        }
        return {};
    }
    // The list as the window's table paints it, saved under the build folder for a person to see.
    void save_table_shot(const char* name) {
        QWidget window;
        window.resize(1000, 200);
        auto* layout = new QVBoxLayout(&window);
        auto* table = new TaskTable(&window, &window);
        QLabel* empty = make_empty_label(&window);
        layout->addWidget(table);
        layout->addWidget(empty);
        TableController ctl(tasks, settings, run, table, empty, &window);
        ctl.refresh_table();
        window.show();
        QDir().mkpath(TORVIX_BUILD_DIR "/screens");
        EXPECT_TRUE(window.grab().save(QStringLiteral(TORVIX_BUILD_DIR "/screens/") + name));
    }
    void run_all() {
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return idle(); }));
    }
};

TEST_F(LargerOutput, WithTheSwitchOffTheOutputIsKeptAndTheRowSaysItIsLarger) {
    const QString grows = add(test::starved_clip(), "tiny.mp4", 1.0);
    const QString shrinks = add(test::clips().clip, "clip.mp4");
    run_all();

    const Task& t = task(grows);
    ASSERT_EQ(t.status, TaskStatus::Completed) << test::error_of(t).value_or("").toStdString();
    EXPECT_FALSE(t.larger_dropped);
    ASSERT_TRUE(t.output_size.has_value());
    ASSERT_GT(*t.output_size, t.source_size) << "the fixture must grow when encoded";
    EXPECT_EQ(QFileInfo(t.output_path.value_or("")).size(), *t.output_size) << "kept";

    EXPECT_EQ(cell(grows, COL_STATUS), "完成");
    EXPECT_TRUE(cell(grows, COL_RATIO).startsWith('-')) << cell(grows, COL_RATIO).toStdString();
    for (const int column : {COL_STATUS, COL_RATIO}) {
        const QString tip = cell(grows, column, Qt::ToolTipRole);
        EXPECT_TRUE(tip.startsWith("压缩后比源文件更大")) << column << ": " << tip.toStdString();
        EXPECT_TRUE(tip.contains("输出已保留")) << tip.toStdString();
    }
    EXPECT_TRUE(info(grows, "结果").startsWith("压缩后比源文件更大"));

    // A file that shrank says nothing of the kind.
    ASSERT_EQ(task(shrinks).status, TaskStatus::Completed);
    ASSERT_LT(*task(shrinks).output_size, task(shrinks).source_size);
    EXPECT_EQ(cell(shrinks, COL_STATUS, Qt::ToolTipRole), "");
    EXPECT_EQ(cell(shrinks, COL_RATIO, Qt::ToolTipRole), QString::fromUtf8(RATIO_TIP));
    EXPECT_EQ(info(shrinks, "结果"), "");
}

TEST_F(LargerOutput, WithTheSwitchOnTheOutputGoesAndTheSourceStays) {
    settings.keep_source_if_larger = true;
    const QString grows = add(test::starved_clip(), "tiny.mp4", 1.0);
    const QString shrinks = add(test::clips().clip, "clip.mp4");
    const QString source = task(grows).input_path;
    const QByteArray source_bytes = test::read_file(source);
    const QDateTime source_mtime = QFileInfo(source).lastModified();
    run_all();

    const Task& t = task(grows);
    ASSERT_EQ(t.status, TaskStatus::Completed) << test::error_of(t).value_or("").toStdString();
    EXPECT_TRUE(t.larger_dropped);
    EXPECT_FALSE(t.output_path.has_value());
    ASSERT_TRUE(t.output_size.has_value());
    EXPECT_GT(*t.output_size, t.source_size);
    // Nothing of it is left, under its final name or its temporary one; the source is as it was.
    QStringList names = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(names, QStringList{"clip_1.mp4"}) << names.join(", ").toStdString();
    EXPECT_EQ(test::read_file(source), source_bytes);
    EXPECT_EQ(QFileInfo(source).lastModified(), source_mtime);

    // The badge fits its column; the tooltip says it whole. The deleted output shows no figures.
    EXPECT_EQ(cell(grows, COL_STATUS), "已跳过");
    EXPECT_TRUE(cell(grows, COL_STATUS, Qt::ToolTipRole).startsWith("已跳过：压缩后更大\n"));
    EXPECT_TRUE(cell(grows, COL_STATUS, Qt::ToolTipRole).contains("输出已删除，原文件保留"));
    EXPECT_EQ(cell(grows, COL_OUTPUT), "—");
    EXPECT_EQ(cell(grows, COL_RATIO), "—");
    EXPECT_TRUE(cell(grows, COL_OUTPUT, Qt::ToolTipRole)
                    .contains(fmt_mb(static_cast<double>(*t.output_size))))
        << cell(grows, COL_OUTPUT, Qt::ToolTipRole).toStdString();
    EXPECT_TRUE(cell(grows, COL_RATIO, Qt::ToolTipRole).startsWith("压缩后比源文件更大"));
    EXPECT_EQ(info(grows, "状态"), "已跳过：压缩后更大");
    EXPECT_TRUE(info(grows, "结果").contains("输出已删除，原文件保留"));
    EXPECT_TRUE(info(grows, "实际输出").endsWith("（已删除）"));
    EXPECT_TRUE(log_lines(t.log).join('\n').contains("已删除输出、保留原文件"))
        << "and its log says why";
    EXPECT_FALSE(log_lines(t.log).join('\n').contains("自动重试"))
        << "a skipped file is not retried";
    EXPECT_TRUE(view.toasts.contains(
        QStringLiteral("已跳过：tiny.mp4（压缩后 %1，比源文件大，已保留原文件）")
            .arg(fmt_mb(static_cast<double>(*t.output_size)))))
        << view.toasts.join(" | ").toStdString();

    save_table_shot("table_larger_skipped.png");

    // A smaller output is kept as always.
    EXPECT_EQ(cell(shrinks, COL_STATUS), "完成");
    EXPECT_FALSE(task(shrinks).larger_dropped);
    EXPECT_TRUE(QFileInfo(task(shrinks).output_path.value_or("")).isFile());

    // Re-queued, the skipped file is an ordinary waiting file again.
    sched.requeue_tasks({grows});
    EXPECT_EQ(task(grows).status, TaskStatus::Queued);
    EXPECT_FALSE(task(grows).larger_dropped);
    EXPECT_EQ(cell(grows, COL_STATUS), "排队");
}

}  // namespace
}  // namespace torvix
