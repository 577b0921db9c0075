// The status bar's figures kept row by row: after any run of random changes made through the
// table (statuses, progress ticks, appended and removed rows, sorts, a run starting and ending)
// they equal the figures counted afresh from every row, and a progress tick does not recount.
#include "queue/status_tally.h"
#include "table_fixture.h"

#include <QRandomGenerator>

namespace torvix {
namespace {

using test::TableFixture;

TEST(StatusTally, RowsSetAndRemovedLeaveTheFiguresOfACountAfresh) {
    QRandomGenerator random(7);
    StatusTally tally;
    std::vector<StatusTask> rows;
    for (int step = 0; step < 3000; ++step) {
        const int what = static_cast<int>(random.bounded(10U));
        if (rows.empty() || what < 3) {
            StatusTask t;
            t.id = QStringLiteral("t%1").arg(step);
            t.duration = random.bounded(3) == 0 ? 0.0 : random.bounded(7200.0);
            rows.push_back(t);
            tally.set(t);
        } else if (what < 9) {
            StatusTask& t = rows[random.bounded(static_cast<quint32>(rows.size()))];
            t.status = static_cast<TaskStatus>(random.bounded(8U));
            t.row_progress = random.bounded(1.0);
            t.stalled = random.bounded(4U) == 0;
            t.in_run = random.bounded(2U) == 0;
            tally.set(t);
        } else {
            const auto at = random.bounded(static_cast<quint32>(rows.size()));
            tally.remove(rows[at].id);
            rows.erase(rows.begin() + at);
        }
        ASSERT_EQ(tally.figures(), status_figures(rows)) << "step " << step;
    }
    EXPECT_GT(tally.figures().count, 100);
    EXPECT_EQ(tally.rebuilds(), 0);
    // Every row finished: exactly whole, however many changes came before.
    for (StatusTask& t : rows) {
        t.status = TaskStatus::Completed;
        t.row_progress = 1.0;
        tally.set(t);
    }
    EXPECT_EQ(tally.figures().progress_sum(), static_cast<double>(rows.size()));
}

struct TallyTable : TableFixture {
    // The tally against a count of every row as the table shows it now.
    void check(const std::string& when) {
        const StatusFigures kept = ctl->status_tally().figures();
        const StatusFigures counted = status_figures(ctl->status_tasks());
        EXPECT_EQ(kept, counted) << when;
        EXPECT_EQ(kept.count, tasks.size()) << when;
    }
};

TEST_F(TallyTable, ChangesThroughTheTableKeepTheFiguresOfACountAfresh) {
    QStringList names;
    for (int i = 0; i < 200; ++i) {
        names << QStringLiteral("f%1.mp4").arg(i);
    }
    add(names);
    QRandomGenerator random(11);
    for (Task& t : tasks) {
        MediaInfo m;
        m.duration = 10.0 + random.bounded(600.0);
        t.media = m;
    }
    ctl->refresh_table();
    check("after the rebuild");
    for (int step = 0; step < 600; ++step) {
        const std::string when = "step " + std::to_string(step);
        const int what = static_cast<int>(random.bounded(20U));
        const int row = static_cast<int>(random.bounded(static_cast<quint32>(tasks.size())));
        Task& t = tasks.at(row);
        if (what < 8) {
            // A progress report of an encode, shown at once or glided to.
            t.status = TaskStatus::Encoding;
            if (what < 4) {
                ctl->show_progress(t.id, random.bounded(1.0));
            } else {
                ctl->glide_progress(t.id, random.bounded(1.0));
                ctl->smooth_tick();
            }
        } else if (what < 13) {
            static constexpr TaskStatus kinds[] = {TaskStatus::Completed, TaskStatus::Failed,
                                                   TaskStatus::Queued, TaskStatus::Cancelled};
            t.status = kinds[random.bounded(4U)];
            t.stalled = random.bounded(5U) == 0;
            ctl->update_row(t.id);
        } else if (what < 15) {
            Task more = tasks.make_task(QStringLiteral("/videos/new%1.mp4").arg(step), {}, 7);
            MediaInfo m;
            m.duration = 42.0;
            more.media = m;
            tasks.append(std::move(more));
            ctl->rows_appended();
        } else if (what < 16) {
            ctl->remove_task(t.id);
        } else if (what < 17) {
            ctl->on_header_clicked(random.bounded(2U) == 0 ? COL_NAME : COL_SOURCE);
        } else if (what < 18) {
            // A run starts over some of the files, or ends.
            if (run.running.load()) {
                run.running = false;
                run.run_scope = false;
                run.run_ids.clear();
            } else {
                run.running = true;
                run.run_scope = true;
                for (int i = 0; i < tasks.size(); i += 3) {
                    run.run_ids.insert(tasks.at(i).id);
                }
            }
            ctl->refresh_run_view();
        } else {
            ctl->refresh_estimates();  // a column repainted on every row
        }
        check(when);
    }
    // A tick of the smoothing moves a few rows and recounts nothing.
    const int before = ctl->status_tally().rebuilds();
    for (int i = 0; i < 4; ++i) {
        tasks.at(i).status = TaskStatus::Encoding;
        ctl->glide_progress(tasks.at(i).id, 0.9);
    }
    for (int tick = 0; tick < 20; ++tick) {
        ctl->smooth_tick();
        check("tick " + std::to_string(tick));
    }
    EXPECT_EQ(ctl->status_tally().rebuilds(), before);
}

}  // namespace
}  // namespace torvix
