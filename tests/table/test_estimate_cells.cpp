// The output column and the info dialog over measured estimates: "≈ 12.3 MB" for a measured
// figure, "~ 12 MB" for the formula's, how each was obtained, the run's correction on the rows
// not done yet, and sorting by the figure shown.
#include "core/estimator.h"
#include "table/formatting.h"
#include "table/task_info_dialog.h"
#include "table_fixture.h"

#include <QDir>
#include <cmath>

namespace torvix {
namespace {

using test::TableFixture;

constexpr long long MB = 1048576;

// The default of four samples is the 4 that the tooltips below quote.
MeasuredSize sized(long long total, int samples = 4) {
    MeasuredSize m;
    m.total_bytes = total;
    m.samples = samples;
    return m;
}

// A measured size in megabytes keeps one decimal and a formula size is rounded, so 12.6 reads as
// 13. Below 1 MB and from gigabytes up both kinds are written alike, apart from their sign. Zero
// bytes gives a dash even if marked as measured.
TEST(EstimateText, MeasuredWithOneDecimalFormulaInWholeMegabytes) {
    const struct {
        double bytes;
        bool measured;
        const char* text;
    } cases[] = {
        {12.3 * MB, true, "≈ 12.3 MB"},
        {12.3 * MB, false, "~ 12 MB"},
        {12.6 * MB, false, "~ 13 MB"},
        {52224, true, "≈ 51 KB"},
        {52224, false, "~ 51 KB"},
        {0.5 * MB, false, "~ 0.5 MB"},  // never "0 MB"
        {1.5 * 1024 * MB, false, "~ 1.5 GB"},
        {1.5 * 1024 * MB, true, "≈ 1.5 GB"},
        {0, true, "—"},
    };
    for (const auto& c : cases) {
        OutputEstimate e;
        // The estimate is compared in whole bytes: 12.3 MB is 12897484.8 and becomes 12897485.
        e.bytes = std::llround(c.bytes);
        e.measured = c.measured;
        EXPECT_EQ(estimate_text(e), QString::fromUtf8(c.text)) << c.bytes;
    }
}

// The model is given a pointer to est, so measurements stored later are seen without setting it
// again.
struct EstimateCells : TableFixture {
    SizeEstimates est;
    EstimateCells() { ctl->model()->set_estimates(&est); }
    void measure(const QString& name, long long bytes) {
        const Task& t = task(name);
        // The file size is part of the key and the current settings are stored along with it. A
        // test therefore sets source_size before it measures.
        est.store({t.input_path, t.source_size, 0}, settings, sized(bytes));
    }
    QString tip(int row) const {
        return table->model()->index(row, COL_OUTPUT).data(Qt::ToolTipRole).toString();
    }
};

TEST_F(EstimateCells, TheColumnSaysWhetherAFigureWasMeasured) {
    add({"a.mp4"});
    task("a").source_size = 50 * MB;
    const QString formula = cell(0, COL_OUTPUT);
    EXPECT_EQ(
        formula,
        QStringLiteral("~ ") +
            fmt_size(static_cast<double>(estimate_output_size(50.0 * MB, settings, nullptr)), 0));
    EXPECT_TRUE(tip(0).contains("按公式估算")) << tip(0).toStdString();

    measure("a", std::llround(12.3 * MB));
    ctl->refresh_estimates();
    EXPECT_EQ(cell(0, COL_OUTPUT), "≈ 12.3 MB");
    EXPECT_EQ(tip(0), "预估输出大小（压缩完成后会替换为真实大小）\n按 4 段样本实测");

    // Another preset has no measurement: the formula stands in again.
    settings.encode.preset = QStringLiteral("high");
    ctl->refresh_estimates();
    EXPECT_TRUE(cell(0, COL_OUTPUT).startsWith("~ ")) << cell(0, COL_OUTPUT).toStdString();
    settings.encode.preset = QStringLiteral("compact");
    EXPECT_EQ(cell(0, COL_OUTPUT), "≈ 12.3 MB");

    // Held to a size, the row shows the target and says so, with no promise of a measurement.
    settings.encode.smart_mode = SmartMode::TargetSize;
    settings.encode.target_mb = 10.0;
    EXPECT_EQ(cell(0, COL_OUTPUT), "~ 10 MB");
    EXPECT_EQ(tip(0),
              "预估输出大小（压缩完成后会替换为真实大小）\n按「目标体积」：输出不会超过这个大小");
    settings.encode.smart_mode = SmartMode::Off;

    task("a").status = TaskStatus::Completed;
    task("a").output_size = 11 * MB;
    EXPECT_EQ(cell(0, COL_OUTPUT), "11.00 MB") << "the real size replaces any estimate";
}

// Before the run, a file the target cannot hold says so on its row, with the reason its encode
// would fail with; one whose sound only fits at a lower rate shows the target.
TEST_F(EstimateCells, ATargetAFileCannotHoldShowsOnItsRowBeforeTheRun) {
    add({"long.mp4", "short.mp4", "small.mp4"});
    settings.encode.smart_mode = SmartMode::TargetSize;
    settings.encode.target_mb = 1.0;
    const auto probed = [&](const char* name, double seconds) {
        MediaInfo m;
        m.duration = seconds;
        m.width = 320;
        m.height = 240;
        m.fps = 30;
        m.has_video = true;
        m.has_audio = true;
        task(name).source_size = 50 * MB;
        task(name).media = m;
    };
    probed("long", 600.0);   // ten minutes of sound do not fit 1 MB even at 32 kb/s
    probed("short", 120.0);  // two minutes fit at 32 kb/s
    ctl->refresh_estimates();
    EXPECT_EQ(cell(0, COL_OUTPUT), QString::fromUtf8(TARGET_REFUSED_TEXT));
    EXPECT_TRUE(tip(0).startsWith(QStringLiteral("目标体积太小：仅音频"))) << tip(0).toStdString();
    EXPECT_EQ(cell(1, COL_OUTPUT), "~ 1 MB");
    EXPECT_EQ(cell(2, COL_OUTPUT), "~ 1 MB") << "not probed yet: nothing to judge by";
    window.show();
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(window.grab().save(TORVIX_BUILD_DIR "/screens/target_refused_row.png"));

    // A source within the target is encoded by the preset, and its row says so.
    task("short").source_size = MB / 2;
    ctl->refresh_estimates();
    EXPECT_TRUE(tip(1).contains(QStringLiteral("源文件已小于「目标体积」：按预设正常压缩")))
        << tip(1).toStdString();
}

// "智能画质": a figure measured by the file's own search says it comes from the search's samples.
TEST_F(EstimateCells, ASmartQualityFigureNamesTheSearchsSamples) {
    add({"camera.mp4", "other.mp4"});
    settings.encode.smart_mode = SmartMode::TargetQuality;
    task("camera").source_size = 50 * MB;
    measure("camera", std::llround(7.4 * MB));
    ctl->refresh_estimates();
    EXPECT_EQ(cell(0, COL_OUTPUT), "≈ 7.4 MB");
    EXPECT_TRUE(tip(0).endsWith(
        QStringLiteral("按「智能画质」：用压缩前选 CRF 时分析的同一批样本，按选出的 CRF 实测")))
        << tip(0).toStdString();
    EXPECT_TRUE(tip(1).contains(QStringLiteral("按该档位的典型 CRF 28 预估")))
        << tip(1).toStdString();
    window.show();
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(window.grab().save(TORVIX_BUILD_DIR "/screens/smart_quality_rows.png"));
}

TEST_F(EstimateCells, SortingByOutputUsesTheMeasuredFigure) {
    add({"small.mp4", "big.mp4"});
    task("big").source_size = 400 * MB;
    task("small").source_size = 40 * MB;
    ctl->on_header_clicked(COL_OUTPUT);
    // Remembers the order by formula so that the test need not assume which way the first click
    // sorts.
    const QStringList by_formula = names();
    // Measured, the large file turns out to shrink far more than the formula thinks.
    measure("big", 1 * MB);
    // Forgetting the sort makes the next click count as a first one again; otherwise it could be
    // taken as a request to change direction. The big file, now at 1 MB, falls below the small one
    // and the order flips.
    ctl->clear_sort_state();
    ctl->on_header_clicked(COL_OUTPUT);
    EXPECT_EQ(names(), QStringList({by_formula.at(1), by_formula.at(0)}));
    EXPECT_EQ(cell(names().indexOf("big"), COL_OUTPUT), "≈ 1.0 MB");
}

// Files the run finished correct the formula's estimates of the rest by the median of real over
// formula sizes; a measured figure is the encode's own and stays as it was.
TEST_F(EstimateCells, TheRunsCorrectionShowsOnTheFormulaRowsStillToDo) {
    add({"a.mp4", "b.mp4", "m.mp4", "c.mp4", "d.mp4"});
    task("c").source_size = 100 * MB;
    task("d").source_size = 400 * MB;
    measure("m", 10 * MB);
    measure("d", 20 * MB);
    est.start_run();
    // Ratios 1.5 and 1.3 from the formula rows: median 1.4. The measured row came out at four
    // times its figure and counts for nothing.
    for (const auto& [name, ratio] :
         {std::pair{"a", 1.5}, std::pair{"b", 1.3}, std::pair{"m", 4.0}}) {
        Task& t = task(name);
        const long long predicted = est.raw_estimate(t, settings).bytes;
        t.status = TaskStatus::Encoding;
        est.encode_started(t, settings);
        t.status = TaskStatus::Completed;
        t.output_size = std::llround(static_cast<double>(predicted) * ratio);
        est.task_changed(t);
    }
    ctl->refresh_estimates();
    const long long formula = estimate_output_size(100.0 * MB, settings, nullptr);
    EXPECT_EQ(cell(3, COL_OUTPUT),
              QStringLiteral("~ ") + fmt_size(std::round(static_cast<double>(formula) * 1.4), 0));
    EXPECT_TRUE(tip(3).section(u'\n', 1).startsWith("按公式估算，已按本批完成文件校正"))
        << tip(3).toStdString();
    EXPECT_EQ(cell(4, COL_OUTPUT), "≈ 20.0 MB") << "not 28.0 MB";
    EXPECT_EQ(tip(4), "预估输出大小（压缩完成后会替换为真实大小）\n按 4 段样本实测");
    EXPECT_EQ(cell(2, COL_OUTPUT), "40.00 MB");

    const auto estimate_row = [&](const Task& t) {
        const InfoDump dump = info_sections(t, settings, run, true, {}, &est);
        const auto& rows = std::find_if(dump.begin(), dump.end(), [](const InfoSection& s) {
                               return s.title == u"压缩预估";
                           })->rows;
        const auto value = std::find_if(rows.begin(), rows.end(),
                                        [](const auto& r) { return r.first == u"预估输出"; });
        return value != rows.end() ? value->second : QString();
    };
    EXPECT_EQ(estimate_row(task("d")), "≈ 20.0 MB（按 4 段样本实测）");
    EXPECT_TRUE(estimate_row(task("c")).endsWith("（按公式估算，已按本批完成文件校正）"))
        << estimate_row(task("c")).toStdString();
}

TEST_F(EstimateCells, TheInfoDialogSaysHowTheEstimateWasObtained) {
    add({"a.mp4"});
    task("a").source_size = 50 * MB;
    const auto estimate_row = [this](const SizeEstimates* e) {
        TaskInfoDialog dialog(task("a"), settings, run, &window, e);
        for (const InfoSection& s : dialog.dump()) {
            for (const auto& [key, val] : s.rows) {
                if (key == u"预估输出") {
                    return val;
                }
            }
        }
        return QString();
    };
    EXPECT_TRUE(estimate_row(&est).startsWith("~ "));
    EXPECT_TRUE(estimate_row(&est).endsWith(" MB（按公式估算）"))
        << estimate_row(&est).toStdString();
    measure("a", std::llround(12.3 * MB));
    EXPECT_EQ(estimate_row(&est), "≈ 12.3 MB（按 4 段样本实测）");
    EXPECT_TRUE(estimate_row(nullptr).endsWith("（按公式估算）"));
}

// Samples that held too few frames give a rough figure: the cell shows it as the formula's are
// shown, and its tip says why; a sure measured figure is "≈".
TEST_F(EstimateCells, ARoughMeasurementIsNotShownAsSure) {
    add({"a.mp4"});
    task("a").source_size = 50 * MB;
    const Task& t = task("a");
    MeasuredSize rough = sized(std::llround(12.3 * MB));
    rough.sure = false;
    est.store({t.input_path, t.source_size, 0}, settings, rough);
    EXPECT_EQ(cell(0, COL_OUTPUT), "~ 12 MB");
    EXPECT_TRUE(tip(0).contains("按 4 段样本实测（样本所含帧数不足，仅为粗略估算）"))
        << tip(0).toStdString();
    EXPECT_FALSE(tip(0).contains("显示为「≈」")) << tip(0).toStdString();
    measure("a", std::llround(12.3 * MB));
    EXPECT_EQ(cell(0, COL_OUTPUT), "≈ 12.3 MB");
    EXPECT_FALSE(tip(0).contains("粗略")) << tip(0).toStdString();
}

}  // namespace
}  // namespace torvix
