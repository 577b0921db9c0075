// The settings column in the real window (offscreen) over a real settings file in a temporary
// folder, read back from disk after each change: the controls, their rules and the run lock.
#include "app/float_toast.h"
#include "app/footer_hint.h"
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/settings_panel.h"
#include "app/smart_dialog.h"
#include "app/timecode_spin.h"
#include "app/window_parts.h"
#include "core/app_paths.h"
#include "core/normal_path.h"
#include "core/settings_store.h"
#include "support/temp_app.h"
#include "table/table_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace torvix;
using torvix::test::HomeDesktop;
using torvix::test::quiet_options;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// A program root whose settings file is written before the window starts, and a home whose
// desktop is a temporary folder.
struct PanelTest : ::testing::Test {
    // The members are built in this order and destroyed in reverse. The folders have to exist
    // before the environment values that are read from their paths, so moving a ScopedEnv above
    // its QTemporaryDir would read a path from an object that is not built yet.
    TempApp app;
    QTemporaryDir home;
    QTemporaryDir xdg;
    ScopedEnv home_env{"HOME", home.path().toLocal8Bit()};
    ScopedEnv xdg_env{"XDG_CONFIG_HOME", xdg.path().toLocal8Bit()};
    HomeDesktop home_desktop{home.path()};
    // Declared last so that it is destroyed first: the window goes while the temporary folders and
    // the environment still stand. Tests also reset it by hand, and a reset followed by open() is
    // how they play a restart of the program.
    std::unique_ptr<MainWindow> w;

    // Runs after all the members are built, so HOME already points at the temporary folder when
    // the desktop folder that desktop() names is made inside it.
    PanelTest() { EXPECT_TRUE(QDir(home.path()).mkpath("Desktop")); }

    // Without a document the settings file is left as it is, so a second open() in the same test
    // starts from what the first window saved. The returned panel belongs to the window, and the
    // reference dangles after w.reset(). Reset before opening again: the assignment below builds
    // the new window before it deletes the old one, so both would otherwise be alive for a while.
    SettingsPanel& open(const char* document = nullptr) {
        if (document != nullptr) {
            // The file object lives only inside this block. Its destructor closes it and flushes
            // the text, so the document is complete on disk before the window is built and reads
            // it.
            QFile f(settings_path());
            // Opening a QFile for writing does not create missing folders, so on a fresh program
            // root the open below would fail without this.
            QDir().mkpath(QFileInfo(settings_path()).absolutePath());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(document);
        }
        w = std::make_unique<MainWindow>(quiet_options());
        w->resize(1180, 740);
        w->show();
        return *test::part<SettingsPanel>(*w);
    }
    // Loads anew on each call instead of asking the window's store, so a change that was kept only
    // in memory does not satisfy the expectations. It is static, like save_shot, so that lambdas
    // without a captured fixture can call it.
    static Settings on_disk() { return load_settings(); }
    QString desktop() const { return QDir(home.path()).filePath("Desktop"); }
    // Writes a picture for a person to look at; it is compared with nothing, and a test fails here
    // only when the picture cannot be saved. The wait runs the event loop for 50 ms, so pending
    // timers and posted events are handled during the call as well.
    static void save_shot(QWidget& widget, const char* name) {
        QTest::qWait(50);  // the layouts settle first
        QDir().mkpath(TORVIX_BUILD_DIR "/screens");
        EXPECT_TRUE(widget.grab().save(QStringLiteral(TORVIX_BUILD_DIR "/screens/") + name));
    }
};

// Works in two halves on one window: first the controls are read with no settings file written by
// the test, then a table of changes is applied one after another, and after each the stored
// document is loaded again and looked up by key.
TEST_F(PanelTest, DefaultsAreShownAndEveryChangeIsSavedAtOnce) {
    SettingsPanel& p = open();
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_compress")->isChecked());
    EXPECT_EQ(test::named<QComboBox>(p, "cb_preset")->currentData().toString(), "compact");
    EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 28);
    EXPECT_EQ(test::named<QLabel>(p, "crf_val")->text(), "28");
    EXPECT_EQ(test::named<QComboBox>(p, "cb_res")->currentData().toString(), "Original");
    EXPECT_EQ(test::named<QComboBox>(p, "cb_format")->currentText(), "mp4（推荐）");
    // Nothing is cut until the user gives a length: the first switch-on shows 00:00:000.
    EXPECT_DOUBLE_EQ(test::named<TimeCodeSpin>(p, "sp_head")->value(), 0.0);
    EXPECT_DOUBLE_EQ(test::named<TimeCodeSpin>(p, "sp_tail")->value(), 0.0);
    EXPECT_EQ(test::named<QSpinBox>(p, "sp_cd")->value(), 60);
    // Compared as QDir and not as text, so that a different spelling of the same path, such as a
    // trailing slash, does not fail the test.
    EXPECT_EQ(QDir(test::named<QLineEdit>(p, "ed_out")->text()), QDir(desktop()));
    EXPECT_FALSE(test::named<QWidget>(p, "detail_quality")->isVisible())
        << "a switch that is off shows no detail";
    EXPECT_FALSE(test::named<QCheckBox>(p, "chk_keep_source")->isChecked());
    EXPECT_EQ(test::named<QCheckBox>(p, "chk_keep_source")->text(), "输出更大时保留原文件");
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_skip_outputs")->isChecked())
        << "the program's own outputs are left out";
    EXPECT_EQ(on_disk()["skip_compressed"], true);
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  开始压缩");
    save_shot(*w, "panel_defaults.png");

    // One user action with the place where it must land. The key is a dotted path such as
    // "shutdown.countdown_secs", which settings_find follows into the nested document, and the
    // expected value has the document's own type, so booleans, numbers and texts fit one table.
    struct Change {
        const char* what;
        std::function<void()> act;
        const char* key;
        Settings expected;
    };
    // The entries share one window and their effects add up. A click toggles from the default, so
    // the expected value depends on where the box started: mute starts off and is stored as true,
    // while the tail box starts on and is stored as false. A new entry that clicks a box already
    // in the list would toggle it back.
    const QList<Change> changes{
        {"mute", [&] { test::named<QCheckBox>(p, "chk_mute")->click(); }, "mute", true},
        {"original sound", [&] { test::named<QCheckBox>(p, "chk_keep_sound")->click(); },
         "keep_sound", true},
        {"acceleration", [&] { test::named<QCheckBox>(p, "chk_gpu")->click(); }, "gpu_enabled",
         true},
        {"quality switch", [&] { test::named<QCheckBox>(p, "chk_quality")->click(); },
         "quality.override_enabled", true},
        {"slider", [&] { test::named<QSlider>(p, "crf_slider")->setValue(20); }, "quality.crf", 20},
        {"resolution", [&] { test::named<QComboBox>(p, "cb_res")->setCurrentIndex(2); },
         "resolution.value", "R720"},
        {"container", [&] { test::named<QComboBox>(p, "cb_format")->setCurrentIndex(2); }, "format",
         "mkv"},
        {"countdown", [&] { test::named<QSpinBox>(p, "sp_cd")->setValue(120); },
         "shutdown.countdown_secs", 120},
        {"tail box", [&] { test::named<QCheckBox>(p, "chk_tail")->click(); }, "trim.tail_enabled",
         false},
        {"structure", [&] { test::named<QCheckBox>(p, "chk_keep_struct")->click(); },
         "keep_structure", false},
        {"larger outputs", [&] { test::named<QCheckBox>(p, "chk_keep_source")->click(); },
         "keep_source_if_larger", true},
        {"own outputs", [&] { test::named<QCheckBox>(p, "chk_skip_outputs")->click(); },
         "skip_compressed", false},
        {"compression", [&] { test::named<QCheckBox>(p, "chk_compress")->click(); },
         "compress_enabled", false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.act();
        // Held in a local because settings_find hands back a pointer that is read further down;
        // looked up in a temporary document, it could point at something already destroyed.
        const Settings saved = on_disk();
        const Settings* stored = settings_find(saved, c.key);
        // ASSERT and not EXPECT: a missing key gives a null pointer, and the next line
        // dereferences it.
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(*stored, c.expected);
    }
    // These hold because of the entries above: the quality switch opened the detail and the slider
    // was moved to 20.
    EXPECT_TRUE(test::named<QWidget>(p, "detail_quality")->isVisible());
    EXPECT_EQ(test::named<QLabel>(p, "crf_val")->text(), "20");
    EXPECT_TRUE(p.options().keep_source_if_larger);
    // The panel's options() and the store's options() are asked separately, since a control could
    // look right in the panel while the store still held the old value.
    EXPECT_TRUE(w->test_seam().store.options().keep_source_if_larger)
        << "the run reads the stored options";
    // A second click takes the value back to false, which shows that switching off travels to the
    // store and the disk just as switching on did.
    test::named<QCheckBox>(p, "chk_keep_source")->click();
    EXPECT_FALSE(w->test_seam().store.options().keep_source_if_larger);
    EXPECT_EQ(on_disk()["keep_source_if_larger"], false);
}

// A checked box shows its tick, enabled or disabled, so a checked box never reads as unchecked.
TEST_F(PanelTest, CheckedBoxesShowATickEnabledOrNot) {
    SettingsPanel& p = open();
    // The share of near-white pixels in the middle of the box (clear of its rounded corners,
    // where the card's white shows): the tick on the filled box.
    const auto tick_share = [](QCheckBox* box) {
        // The style is asked where it draws the indicator, so the measurement follows the style in
        // use instead of a fixed position. Five pixels are then taken off each side: an indicator
        // 18 pixels wide, for instance, leaves a middle of 8 by 8.
        QStyleOptionButton opt;
        opt.initFrom(box);
        const QRect r = box->style()
                            ->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box)
                            .adjusted(5, 5, -5, -5);
        const QImage img = box->grab(r).toImage();
        int white = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts as near white when all three channels are above 230: (240, 240,
                // 240) counts, (255, 255, 200) does not. The softened edges of the tick are
                // therefore left out unless they are almost white.
                white += c.red() > 230 && c.green() > 230 && c.blue() > 230 ? 1 : 0;
            }
        }
        // A share and not a count, so that the limits below do not depend on the size of the
        // indicator. The lower bound of 1 keeps an empty picture from dividing by zero; it then
        // gives 0, which fails the expectations.
        return static_cast<double>(white) / std::max(1, img.width() * img.height());
    };
    QCheckBox* box = test::named<QCheckBox>(p, "chk_mute");
    // The four states are measured in a row on the same box, so that its place and size stay the
    // same and only the state differs. The box is enabled and disabled directly here, without the
    // panel's run lock.
    const double unchecked_enabled = tick_share(box);
    box->setChecked(true);
    const double checked_enabled = tick_share(box);
    box->setEnabled(false);
    const double checked_disabled = tick_share(box);
    box->setChecked(false);
    const double unchecked_disabled = tick_share(box);
    // An empty box is mostly white and a filled one mostly coloured, so 0.5 tells them apart,
    // while 0.05 asks for some tick on the fill. With a middle of 8 by 8, or 64 pixels, a checked
    // box must have between 4 and 31 near-white ones.
    EXPECT_GT(unchecked_enabled, 0.5) << "an empty white box";
    EXPECT_GT(checked_enabled, 0.05) << "the tick";
    EXPECT_LT(checked_enabled, 0.5) << "on the filled box";
    EXPECT_GT(checked_disabled, 0.05) << "the tick stays when the box is disabled";
    EXPECT_LT(checked_disabled, 0.5);
    EXPECT_GT(unchecked_disabled, 0.5) << "an empty pale box";
    // The box is put back to enabled and checked, so that the picture shows a tick.
    box->setEnabled(true);
    box->setChecked(true);
    save_shot(*test::named<QWidget>(p, "w_quality")->parentWidget(), "panel_checked_boxes.png");
}

// The quality moves from 28 to 30 with the first preset because the quality switch is still off.
// Once the switch is on and the slider has been set to 24, the next preset has to leave it alone,
// on screen and on disk.
TEST_F(PanelTest, APresetMovesTheSliderOnlyWhileTheQualitySwitchIsOff) {
    SettingsPanel& p = open();
    // The entry is found by its stored key and not by its position or its translated text. An
    // unknown key would give -1, and setting that index clears the selection, so the expectations
    // that follow would fail instead of testing a wrong entry.
    test::named<QComboBox>(p, "cb_preset")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_preset")->findData("extreme"));
    EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 30);
    EXPECT_EQ(on_disk()["quality"]["crf"], 30);
    EXPECT_EQ(on_disk()["preset"], "extreme");
    EXPECT_FALSE(p.test_seam().preset_hint->text().isEmpty());
    EXPECT_TRUE(p.test_seam().preset_hint->text().startsWith("参考："));

    test::named<QCheckBox>(p, "chk_quality")->click();
    test::named<QSlider>(p, "crf_slider")->setValue(24);
    test::named<QComboBox>(p, "cb_preset")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_preset")->findData("hevc"));
    EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 24) << "the user's own quality stays";
    EXPECT_EQ(on_disk()["quality"]["crf"], 24);
    // isVisibleTo asks whether the label would show if the panel were shown, so the answer does
    // not depend on the state of the widgets above the panel.
    EXPECT_TRUE(test::named<QLabel>(p, "lbl_hevc_warn")->isVisibleTo(&p))
        << "the H.265 warning shows";
    test::named<QComboBox>(p, "cb_preset")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_preset")->findData("compat"));
    // The warning has to go away again with a preset that needs none; a label that is only ever
    // switched on would fail here.
    EXPECT_FALSE(test::named<QLabel>(p, "lbl_hevc_warn")->isVisibleTo(&p));
}

// The AV1 preset offers only the containers that hold AV1: picking it on AVI moves the output to
// MP4 and says so, MOV and AVI cannot be chosen (not even by the keyboard) while it is selected,
// the run lock leaves that as it was, and another preset offers every container again.
TEST_F(PanelTest, Av1OffersOnlyTheContainersThatHoldIt) {
    SettingsPanel& p = open();
    auto* preset = test::named<QComboBox>(p, "cb_preset");
    auto* format = test::named<QComboBox>(p, "cb_format");
    const auto offered = [format] {
        QStringList keys;
        // A QComboBox keeps its entries in a QStandardItemModel unless it is given another model,
        // and the enabled flag sits on that model's items. With another kind of model the cast
        // would give null and the loop would dereference it.
        const auto* model = qobject_cast<const QStandardItemModel*>(format->model());
        for (int i = 0; i < format->count(); ++i) {
            if (model->item(i)->isEnabled()) {
                keys << format->itemData(i).toString();
            }
        }
        return keys;
    };
    format->setCurrentIndex(format->findData("avi"));
    ASSERT_EQ(on_disk()["format"], "avi");
    // The spy is created after AVI has been chosen, so it counts just the messages that the preset
    // and later steps cause.
    QSignalSpy said(&p, &SettingsPanel::message);
    // One change of the preset has to store two values: the preset itself and the container that
    // is moved along with it.
    preset->setCurrentIndex(preset->findData("av1"));
    EXPECT_EQ(on_disk()["preset"], "av1");
    EXPECT_EQ(on_disk()["format"], "mp4");
    EXPECT_EQ(format->currentData().toString(), "mp4");
    // ASSERT because first() on an empty list is not allowed; the exact count also shows that the
    // move is announced one time.
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.first().first().toString(), "AV1 不能放入 avi，输出格式已改为 mp4");
    EXPECT_EQ(offered(), QStringList({"mp4", "mkv", "webm"}));
    EXPECT_TRUE(test::named<QLabel>(p, "lbl_hevc_warn")->isVisibleTo(&p)) << "the AV1 warning";
    EXPECT_TRUE(test::named<QLabel>(p, "lbl_hevc_warn")->text().contains("AV1"));

    // The keyboard steps over the containers that are not offered.
    format->setFocus();
    // The list runs mp4, mov, mkv, webm, avi. MOV is disabled under AV1, so one press from mp4
    // lands on mkv, two places further down.
    QTest::keyClick(format, Qt::Key_Down);
    EXPECT_EQ(format->currentData().toString(), "mkv") << "MOV is passed over";
    QTest::keyClick(format, Qt::Key_Down);
    // The first of the two presses goes from mkv to webm. This one finds only the disabled AVI
    // below and has to leave the selection where it is.
    QTest::keyClick(format, Qt::Key_Down);
    EXPECT_EQ(format->currentData().toString(), "webm") << "AVI is not reached";
    EXPECT_EQ(on_disk()["format"], "webm");
    EXPECT_EQ(p.test_seam().footer_hint->text(), "默认输出到桌面 · AV1 · WebM");
    save_shot(*w, "panel_av1.png");

    // No batch is started: the running flag and the lock are set by hand. What is tested is the
    // unlocking, which must not simply enable all the containers again while AV1 is still
    // selected.
    w->test_seam().run.running.store(true);
    p.set_params_enabled(false);
    w->test_seam().run.running.store(false);
    p.set_params_enabled(true);
    EXPECT_EQ(offered(), QStringList({"mp4", "mkv", "webm"}));

    preset->setCurrentIndex(preset->findData("compact"));
    EXPECT_EQ(offered(), QStringList({"mp4", "mov", "mkv", "webm", "avi"}));
    // Going back to a preset that allows all five containers changes no selection, so webm stays
    // and the spy still holds its single message.
    EXPECT_EQ(format->currentData().toString(), "webm") << "a container that fits stays";
    EXPECT_EQ(said.size(), 1);

    // A restart with AV1 in a document that names MOV shows what the panel would have made.
    w.reset();
    // The old window is already gone at this point, so nothing in it can write to the settings
    // file after this text has been put there.
    QFile f(settings_path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"preset":"av1","format":"mov"})");
    // Closed explicitly because f stays in scope to the end of the test, and the new window has to
    // read the complete text rather than what has been flushed so far.
    f.close();
    SettingsPanel& again = open();
    EXPECT_EQ(test::named<QComboBox>(again, "cb_format")->currentData().toString(), "mp4");
    // The options are checked beside the list, because a run goes by the options: a list corrected
    // only on screen would still leave mov in force.
    EXPECT_EQ(again.options().encode.format, "mp4");
}

// Each typed text is applied to the state the previous one left. A custom folder comes first, so
// the desktop spellings after it have something to clear, and the last case shows that a custom
// folder can be set again afterwards.
TEST_F(PanelTest, TheDesktopIsStoredAsNoFolderHoweverItIsTyped) {
    SettingsPanel& p = open();
    QTemporaryDir custom;
    struct Typed {
        QString text;
        std::optional<QString> folder;  // the custom folder stored; none: the desktop
    };
    // Only the letters of the folder's name change, for example from /tmp/x/Desktop to
    // /tmp/x/DESKTOP. Whether that is still the same folder depends on the file system, so the
    // expected result is chosen below.
    QString upper = desktop();
    upper.replace("Desktop", "DESKTOP");
    // Names the same folder with extra path parts; it has to be recognised as the desktop although
    // the text differs.
    QString slashes = desktop() + "/./";
    // Another spelling of the letters is the desktop only where the file system ignores case.
    const std::optional<QString> upper_folder =
        FILE_NAMES_IGNORE_CASE ? std::nullopt : std::optional<QString>(upper);
    const QList<Typed> cases{{custom.path(), custom.path()},
                             {upper, upper_folder},
                             {slashes, std::nullopt},
                             {"  ", std::nullopt},
                             {custom.path() + "  ", custom.path()}};
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        test::named<QLineEdit>(p, "ed_out")->setText(c.text);
        // setText does not send the signal that the end of typing sends, so the slot is called
        // directly. Without this call the new text would sit in the field and nothing would be
        // stored.
        p.on_outdir_edited();
        const Settings stored = on_disk()["output_dir"];
        EXPECT_EQ(stored["enabled"], c.folder.has_value());
        // The hint under the field names the folder in use, never the desktop for another one.
        if (c.folder) {
            EXPECT_EQ(stored["path"], u8(*c.folder));
            EXPECT_EQ(QDir(test::named<QLineEdit>(p, "ed_out")->text()), QDir(*c.folder));
            EXPECT_EQ(p.test_seam().output_hint->text(),
                      "自定义：输出到上面的文件夹（「默认」改回桌面）· 保留原目录结构");
        } else {
            EXPECT_TRUE(stored["path"].is_null());
            // For blanks and for other spellings alike the field is written back to the plain
            // desktop path, so the user sees the folder that is in use and not what was typed.
            EXPECT_EQ(QDir(test::named<QLineEdit>(p, "ed_out")->text()), QDir(desktop()));
            EXPECT_EQ(p.test_seam().output_hint->text(),
                      "默认：桌面（自动识别本机路径）· 保留原目录结构");
        }
    }
    // The chooser: the desktop again gives no folder; cancelling changes nothing.
    p.choose_folder = [&](const QString&) { return custom.path(); };
    p.on_browse_out();
    EXPECT_EQ(on_disk()["output_dir"]["enabled"], true);
    // An empty text is what the chooser gives when the user cancels; the folder stored before has
    // to stay.
    p.choose_folder = [](const QString&) { return QString(); };
    p.on_browse_out();
    EXPECT_EQ(on_disk()["output_dir"]["enabled"], true);
    // Switching the folder structure off drops the last part of the hint, which is why the
    // expected texts from here on are shorter than those in the loop.
    test::named<QCheckBox>(p, "chk_keep_struct")->click();
    EXPECT_EQ(p.test_seam().output_hint->text(), "自定义：输出到上面的文件夹（「默认」改回桌面）");
    test::named<QPushButton>(p, "btn_default_out")->click();
    EXPECT_EQ(on_disk()["output_dir"]["enabled"], false);
    EXPECT_EQ(p.test_seam().output_hint->text(), "默认：桌面（自动识别本机路径）");
    EXPECT_EQ(test::part<FloatToast>(*w)->label()->text(), "输出目录已恢复为默认（桌面）");
}

TEST_F(PanelTest, CustomSizesShowTheirLabelAndHint) {
    SettingsPanel& p = open();
    // The resolution switch has to be on first: the custom row lies in that switch's detail, and
    // isVisible is false for a widget whose parent is hidden.
    test::named<QCheckBox>(p, "chk_res")->click();
    test::named<QComboBox>(p, "cb_res")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("CustomH"));
    EXPECT_TRUE(test::named<QWidget>(p, "custom_row")->isVisible());
    EXPECT_EQ(p.test_seam().custom_label->text(), "固定高度");
    // The example in the hint can be worked out: a portrait file of 2160×3840 brought to the
    // default height of 1080 gets a width of 2160 × 1080 / 3840 = 607.5, which is shown as 608.
    EXPECT_TRUE(p.test_seam().custom_hint->text().contains("2160×3840 会输出 608×1080"));
    test::named<QSpinBox>(p, "sp_custom")->setValue(720);
    EXPECT_EQ(on_disk()["resolution"]["custom"], 720);
    // Fixed height and fixed width share one number box, so only the label tells the user which
    // side the number stands for.
    test::named<QComboBox>(p, "cb_res")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("CustomW"));
    EXPECT_EQ(p.test_seam().custom_label->text(), "固定宽度");
    test::named<QComboBox>(p, "cb_res")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("R720"));
    // A preset size needs no number, so the row goes, but the hint has to stay and explain which
    // side is meant.
    EXPECT_FALSE(test::named<QWidget>(p, "custom_row")->isVisible());
    EXPECT_TRUE(p.test_seam().custom_hint->isVisible())
        << "the choice says it means the short side";
    EXPECT_EQ(
        p.test_seam().custom_hint->text(),
        "短边缩到 720，长边按比例：横拍 1280×720，竖拍 720×1280。短边不到 720 的视频保持原样，"
        "不会放大。");
    // The custom number is stored beside the chosen value and not in place of it, so a detour
    // through 720 does not lose it.
    EXPECT_EQ(on_disk()["resolution"]["custom"], 720) << "the custom size is kept";
    EXPECT_EQ(on_disk()["resolution"]["value"], "R720");
    save_shot(*test::named<QWidget>(p, "detail_res"), "panel_resolution_short_side.png");
    test::named<QComboBox>(p, "cb_res")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("Original"));
    EXPECT_FALSE(p.test_seam().custom_hint->isVisible());
}

// Walks one window through the states of the cut: nothing to do, cut without a length, ready,
// blocked by the container, ready again, no cut chosen, and compression back on. Each step builds
// on the one before, so the order cannot be changed without new expectations.
TEST_F(PanelTest, TheFastCutRuleAndTheStartButton) {
    SettingsPanel& p = open();
    test::named<QCheckBox>(p, "chk_res")->click();  // on before the cut mode is armed
    test::named<QCheckBox>(p, "chk_compress")->click();
    EXPECT_FALSE(test::named(p, "start_button")->isEnabled()) << "compression off and no cut";
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  开始压缩");

    test::named<QCheckBox>(p, "chk_trim")
        ->click();  // head and tail at their defaults (nothing to cut), container mp4
    EXPECT_EQ(p.test_seam().copy_hint->text(),
              "极速剪切未就绪：请勾选「去片头」或「去片尾」并填入大于 0 的时长，或开启「压缩」。");
    EXPECT_FALSE(test::named(p, "start_button")->isEnabled()) << "no length given yet";
    // With compression off and the cut on, a length above zero is what was still lacking. The tail
    // box is on by default, and head and tail both get a length here.
    test::named<TimeCodeSpin>(p, "sp_head")->setValue(0.32);
    test::named<TimeCodeSpin>(p, "sp_tail")->setValue(0.56);
    EXPECT_FALSE(test::named<QCheckBox>(p, "chk_res")->isChecked())
        << "the cut switches the resolution off";
    EXPECT_EQ(on_disk()["resolution"]["enabled"], false);
    // The casts give the list one element type; with three different pointer types the compiler
    // could not work out the type of the braced list.
    for (QWidget* off : {static_cast<QWidget*>(test::named<QCheckBox>(p, "chk_res")),
                         static_cast<QWidget*>(test::named<QCheckBox>(p, "chk_quality")),
                         static_cast<QWidget*>(test::named<QComboBox>(p, "cb_preset"))}) {
        EXPECT_FALSE(off->isEnabled());
    }
    EXPECT_TRUE(p.test_seam().copy_hint->isVisible());
    EXPECT_TRUE(p.test_seam().copy_hint->text().startsWith("极速剪切已就绪"));
    EXPECT_TRUE(test::named(p, "start_button")->isEnabled());
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  极速剪切");
    save_shot(*w, "panel_fast_cut.png");

    // A fast cut copies the streams without encoding them, and the panel refuses that for webm.
    // The lengths are untouched, so going back to mp4 below is enough to make the cut ready again.
    test::named<QComboBox>(p, "cb_format")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_format")->findData("webm"));
    EXPECT_EQ(p.test_seam().copy_hint->text(),
              "极速剪切当前不可用：webm 需重新编码，请改选 mp4 / mkv，或开启「压缩」。");
    EXPECT_FALSE(test::named(p, "start_button")->isEnabled());
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  开始压缩");
    test::named<QComboBox>(p, "cb_format")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_format")->findData("mp4"));
    EXPECT_TRUE(p.test_seam().copy_hint->text().startsWith("极速剪切已就绪"));
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  极速剪切");

    // No cut in effect: both boxes off.
    test::named<QCheckBox>(p, "chk_head")->click();
    // The lengths stay in their fields. What counts is whether a box is on, so with both off there
    // is nothing to cut and the button is disabled.
    test::named<QCheckBox>(p, "chk_tail")->click();
    EXPECT_FALSE(test::named(p, "start_button")->isEnabled());
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  开始压缩");
    // The head is switched on again so that a cut is in force when compression returns. The button
    // then has to read as compression although a cut is set too.
    test::named<QCheckBox>(p, "chk_head")->click();

    test::named<QCheckBox>(p, "chk_compress")->click();  // compression on again
    for (QWidget* on : {static_cast<QWidget*>(test::named<QCheckBox>(p, "chk_res")),
                        static_cast<QWidget*>(test::named<QCheckBox>(p, "chk_quality")),
                        static_cast<QWidget*>(test::named<QComboBox>(p, "cb_preset"))}) {
        EXPECT_TRUE(on->isEnabled());
    }
    // The rule does not remember that the resolution was on before the cut. Its box becomes usable
    // again, but the user has to switch it back on.
    EXPECT_FALSE(test::named<QCheckBox>(p, "chk_res")->isChecked())
        << "a switch the rule turned off stays off";
    EXPECT_FALSE(p.test_seam().copy_hint->isVisible());
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  开始压缩");
    EXPECT_TRUE(test::named(p, "start_button")->isEnabled());
}

// Two rules can disable the folder controls, the source-folder mode and the run lock. The test
// shows that lifting the second does not lift the first.
TEST_F(PanelTest, TheSourceFolderModeDisablesTheFolderControls) {
    SettingsPanel& p = open();
    EXPECT_EQ(p.test_seam().output_hint->text(), "默认：桌面（自动识别本机路径）· 保留原目录结构");
    test::named<QCheckBox>(p, "chk_source_dir")->click();
    EXPECT_EQ(on_disk()["output_to_source"], true);
    for (QWidget* off : {static_cast<QWidget*>(test::named<QLineEdit>(p, "ed_out")),
                         static_cast<QWidget*>(test::named<QPushButton>(p, "btn_out")),
                         static_cast<QWidget*>(test::named<QPushButton>(p, "btn_default_out")),
                         static_cast<QWidget*>(test::named<QCheckBox>(p, "chk_keep_struct"))}) {
        EXPECT_FALSE(off->isEnabled());
    }
    // The object name is checked because the hint changes between two of them, "hintmuted" in this
    // mode and "hint" otherwise. A change of text alone would pass the next expectation but not
    // this one.
    EXPECT_EQ(p.test_seam().output_hint->objectName(), "hintmuted");
    EXPECT_EQ(p.test_seam().output_hint->text(),
              "源目录模式：结果放在源文件旁，文件名加 ~1（不会覆盖源文件）");
    save_shot(*w, "panel_source_folder.png");

    // A run locks and unlocks the card; the source-folder rule still holds afterwards.
    p.set_params_enabled(false);
    // Unlocking has to work out the state of each control afresh. Enabling the whole card would
    // make the folder field usable although the mode still ignores it.
    p.set_params_enabled(true);
    EXPECT_FALSE(test::named<QLineEdit>(p, "ed_out")->isEnabled());
    EXPECT_FALSE(test::named<QCheckBox>(p, "chk_keep_struct")->isEnabled());
    test::named<QCheckBox>(p, "chk_source_dir")->click();
    EXPECT_TRUE(test::named<QLineEdit>(p, "ed_out")->isEnabled());
    EXPECT_EQ(p.test_seam().output_hint->objectName(), "hint");
}

// Needs no window or settings file: footer_hint_text is called with options alone, so the
// combinations are quick to list. The panel tests check separately that the label in the window
// follows.
TEST(FooterHint, SaysWhereTheOutputsGoAndWhatTheyWillBe) {
    // change edits default options, so a case names just what differs from them and the rest of
    // the expected line comes from the defaults.
    struct Case {
        const char* name;
        std::function<void(BatchOptions&)> change;
        const char* text;
    };
    // The line has two parts, where the outputs go and what they will be. A chosen folder is shown
    // by its last path part, also with a trailing slash, and a long one is shortened: the 19
    // characters of the long name here become 13 and an ellipsis. A root has no last part and is
    // shown whole.
    const QList<Case> cases{
        {"the defaults", [](BatchOptions&) {}, "默认输出到桌面 · H.264 全设备可播"},
        {"WebM", [](BatchOptions& o) { o.encode.format = "webm"; }, "默认输出到桌面 · VP9 · WebM"},
        {"H.265", [](BatchOptions& o) { o.encode.preset = "hevc"; },
         "默认输出到桌面 · H.265 · MP4"},
        {"H.264 in MKV", [](BatchOptions& o) { o.encode.format = "mkv"; },
         "默认输出到桌面 · H.264 · MKV"},
        {"AV1", [](BatchOptions& o) { o.encode.preset = "av1"; }, "默认输出到桌面 · AV1 · MP4"},
        {"AV1 in WebM",
         [](BatchOptions& o) {
             // AV1 fits into WebM, so the codec stays as asked. Compare the H.265 case below,
             // where the same container changes the codec in the line.
             o.encode.preset = "av1";
             o.encode.format = "webm";
         },
         "默认输出到桌面 · AV1 · WebM"},
        {"H.265 asked for, WebM chosen",
         [](BatchOptions& o) {
             // The line names what will be made and not what was asked for: WebM does not hold
             // H.265, so VP9 is shown.
             o.encode.preset = "hevc";
             o.encode.format = "webm";
         },
         "默认输出到桌面 · VP9 · WebM"},
        {"the source folder", [](BatchOptions& o) { o.output_to_source = true; },
         "输出到源目录 · H.264 全设备可播"},
        {"the source folder wins over a chosen one",
         [](BatchOptions& o) {
             // Both ways of choosing a place are set at once, and the result has to be the same as
             // for the source folder alone.
             o.output_dir = "/home/李/成品";
             o.output_to_source = true;
         },
         "输出到源目录 · H.264 全设备可播"},
        {"a chosen folder", [](BatchOptions& o) { o.output_dir = "/home/李/成品/"; },
         "输出到「成品」 · H.264 全设备可播"},
        {"a long folder name",
         [](BatchOptions& o) { o.output_dir = "/media/一个名字特别特别长的移动硬盘备份文件夹"; },
         "输出到「一个名字特别特别长的移动硬…」 · H.264 全设备可播"},
#ifdef Q_OS_WIN
        {"a drive's root", [](BatchOptions& o) { o.output_dir = "E:/"; },
         "输出到「E:\\」 · H.264 全设备可播"},
#else
        {"a drive's root", [](BatchOptions& o) { o.output_dir = "/"; },
         "输出到「/」 · H.264 全设备可播"},
#endif
        {"a cut only",
         [](BatchOptions& o) {
             // It takes compression off, the cut on and a length above zero to get the cut text.
             // The container is still named, because the cut writes a mov file. The last case has
             // compression off without a cut and gets the text for nothing to do.
             o.encode.compress = false;
             o.encode.trim = true;
             o.encode.head_seconds = 0.32;
             o.encode.format = "mov";
         },
         "默认输出到桌面 · 只剪切不重新编码 · MOV"},
        {"nothing to do", [](BatchOptions& o) { o.encode.compress = false; },
         "默认输出到桌面 · 未开启压缩"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh options for each case, so that no change leaks into the next one.
        BatchOptions o;
        c.change(o);
        EXPECT_EQ(footer_hint_text(o), QString::fromUtf8(c.text));
    }
}

// Uses real keys and mouse clicks, so the footer is reached through the same signals a user's
// input sends. The two parts of the line are changed one at a time, and the other part has to
// stay.
TEST_F(PanelTest, TheFooterFollowsTheOptionsAsTheyChange) {
    SettingsPanel& p = open();
    EXPECT_EQ(p.test_seam().footer_hint->text(), "默认输出到桌面 · H.264 全设备可播");
    test::named<QComboBox>(p, "cb_format")->setFocus();
    QTest::keyClick(test::named<QComboBox>(p, "cb_format"), Qt::Key_Down);  // mov
    QTest::keyClick(test::named<QComboBox>(p, "cb_format"), Qt::Key_Down);  // mkv
    QTest::keyClick(test::named<QComboBox>(p, "cb_format"), Qt::Key_Down);  // webm
    ASSERT_EQ(p.options().encode.format, "webm");
    EXPECT_EQ(p.test_seam().footer_hint->text(), "默认输出到桌面 · VP9 · WebM");
    QTest::mouseClick(test::named<QCheckBox>(p, "chk_source_dir"), Qt::LeftButton);
    EXPECT_EQ(p.test_seam().footer_hint->text(), "输出到源目录 · VP9 · WebM");
    EXPECT_EQ(p.test_seam().footer_hint->toolTip(), "每个文件输出到它自己的源文件旁边");
    // Back to the normal folder mode, because the source folder would win over the one chosen
    // next.
    QTest::mouseClick(test::named<QCheckBox>(p, "chk_source_dir"), Qt::LeftButton);
    QTemporaryDir out;
    // The chosen folder is a child with a known name: the footer shows the last path part, and the
    // temporary folder's own name is different in each run.
    const QString folder = QDir(out.path()).filePath("成品");
    ASSERT_TRUE(QDir().mkpath(folder));
    p.choose_folder = [&](const QString&) { return folder; };
    QTest::mouseClick(test::named<QPushButton>(p, "btn_out"), Qt::LeftButton);
    EXPECT_EQ(p.test_seam().footer_hint->text(), "输出到「成品」 · VP9 · WebM");
    // The short line leaves out the path, so the tooltip has to give it whole, in the separators
    // of the platform.
    EXPECT_EQ(p.test_seam().footer_hint->toolTip(),
              "输出目录：" + QDir::toNativeSeparators(folder));
    save_shot(*w, "panel_footer_hint.png");

    // A restart shows the stored options' line at once.
    w.reset();
    // out is still in scope, so the stored folder exists when the second window reads it.
    SettingsPanel& again = open();
    EXPECT_EQ(again.test_seam().footer_hint->text(), "输出到「成品」 · VP9 · WebM");
}

TEST_F(PanelTest, TheRunLockLeavesOnlyTheShutdownSwitchAndItsSeconds) {
    SettingsPanel& p = open();
    w->test_seam().run.running.store(true);
    p.set_params_enabled(false);
    // The lock and the start button are refreshed by separate calls. The button goes by the
    // running flag, which is why that is set first.
    p.sync_start_button();
    QStringList usable;
    // Goes through all the descendants of the card and not through a list of names, so a control
    // added later that the lock forgets is found here too.
    for (QWidget* c : p.test_seam().card->findChildren<QWidget*>()) {
        // isEnabled is also false when a parent is disabled, so it does not matter at which level
        // the lock works. Labels and plain containers are passed over, since they take no input.
        if (c->isEnabled() && (qobject_cast<QAbstractButton*>(c) != nullptr ||
                               qobject_cast<QAbstractSpinBox*>(c) != nullptr ||
                               qobject_cast<QComboBox*>(c) != nullptr ||
                               qobject_cast<QAbstractSlider*>(c) != nullptr ||
                               qobject_cast<QLineEdit*>(c) != nullptr)) {
            // A spin box has a line edit as its child. Without this exception the countdown would
            // be counted twice and the total would be 3 instead of 2.
            if (qobject_cast<QLineEdit*>(c) != nullptr &&
                c->parentWidget() == test::named<QSpinBox>(p, "sp_cd")) {
                continue;  // the countdown box's own edit field
            }
            // Name and class, such as "chk_shutdown/QCheckBox", so that a failure says which
            // control was left open.
            usable << c->objectName() + "/" + c->metaObject()->className();
        }
    }
    EXPECT_EQ(usable.size(), 2) << usable.join(", ").toStdString();
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_shutdown")->isEnabled());
    EXPECT_TRUE(test::named<QSpinBox>(p, "sp_cd")->isEnabled());
    EXPECT_TRUE(p.test_seam().card->isEnabled()) << "the card still scrolls";
    EXPECT_FALSE(test::named<TimeCodeSpin>(p, "sp_head")->isEnabled());
    EXPECT_FALSE(test::named<QPushButton>(p, "btn_ai")->isEnabled());
    EXPECT_EQ(test::named(p, "start_button")->text(), "▶  压缩中…");
    EXPECT_FALSE(test::named(p, "start_button")->isEnabled());
    EXPECT_TRUE(test::named(p, "stop_button")->isEnabled());

    // The shutdown switch still saves at once, and its seconds too.
    test::named<QCheckBox>(p, "chk_shutdown")->click();
    EXPECT_EQ(on_disk()["shutdown"]["enabled"], true);
    test::named<QSpinBox>(p, "sp_cd")->setValue(30);
    EXPECT_EQ(on_disk()["shutdown"]["countdown_secs"], 30);
    save_shot(*w, "panel_locked.png");

    // A press on a locked timecode box opens no magnifier.
    QTest::mousePress(test::named<TimeCodeSpin>(p, "sp_head")->lineEdit(), Qt::LeftButton);
    // The press goes straight to the edit field inside the box, which is disabled together with
    // its parent.
    EXPECT_EQ(test::named<TimeCodeSpin>(p, "sp_head")->magnifier(), nullptr);
    // The flag is cleared before the unlocking, the reverse of how the lock was set, so the panel
    // does not see a running batch while it enables its controls.
    w->test_seam().run.running.store(false);
    p.set_params_enabled(true);
    EXPECT_TRUE(test::named<TimeCodeSpin>(p, "sp_head")->isEnabled());
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_mute")->isEnabled());
}

// Each document is put on disk by open(), read by a new window, saved again and compared in two
// places: what the controls show and what the file holds afterwards. Both have to carry the
// corrected value.
TEST_F(PanelTest, HandEditedDocumentsAreLimitedAndWrittenBack) {
    struct Doc {
        const char* name;
        const char* json;
        std::function<void(SettingsPanel&, const Settings&)> check;
    };
    const QList<Doc> docs{
        {"countdown 1000", R"({"shutdown":{"enabled":false,"countdown_secs":1000}})",
         [](SettingsPanel& p, const Settings& saved) {
             // 1000 is above the limit and becomes 600, the nearest allowed value, and not the
             // default of 60.
             EXPECT_EQ(test::named<QSpinBox>(p, "sp_cd")->value(), 600);
             EXPECT_EQ(saved["shutdown"]["countdown_secs"], 600);
         }},
        {"hevc with its own quality",
         R"({"preset":"hevc","quality":{"override_enabled":true,"crf":22}})",
         [](SettingsPanel& p, const Settings& saved) {
             EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 22);
             EXPECT_EQ(test::named<QLabel>(p, "crf_val")->text(), "22");
             EXPECT_TRUE(test::named<QLabel>(p, "lbl_hevc_warn")->isVisibleTo(&p));
             EXPECT_TRUE(test::named<QCheckBox>(p, "chk_quality")->isChecked());
             EXPECT_EQ(saved["quality"]["crf"], 22);
         }},
        {"nulls and texts in numbers",
         R"({"quality":{"crf":null},"resolution":{"custom":"abc"},"shutdown":{"countdown_secs":"90"},
             "trim":{"head_seconds":"x","tail_seconds":null}})",
         [](SettingsPanel& p, const Settings& saved) {
             // Null and plain words fall back to the defaults, 28 for the quality and 1080 for the
             // custom size, but a number written as text is taken: "90" becomes 90.
             EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 28);
             EXPECT_EQ(test::named<QSpinBox>(p, "sp_custom")->value(), 1080);
             EXPECT_EQ(test::named<QSpinBox>(p, "sp_cd")->value(), 90);
             EXPECT_EQ(saved["quality"]["crf"], 28);
             EXPECT_EQ(saved["resolution"]["custom"], 1080);
             EXPECT_EQ(saved["shutdown"]["countdown_secs"], 90);
             EXPECT_TRUE(saved["trim"]["head_seconds"].is_number());
         }},
        {"out of range and unknown keys",
         R"({"preset":"turbo","format":"MOV","quality":{"crf":99},"resolution":{"value":"8K",
             "custom":5},"trim":{"head_seconds":1e9}})",
         [](SettingsPanel& p, const Settings& saved) {
             // Two kinds of repair meet here. An unknown name has no nearest value and becomes the
             // default, while a number is pulled to its limit: 99 to 34 and 5 to 16.
             EXPECT_EQ(test::named<QComboBox>(p, "cb_preset")->currentData().toString(), "compact");
             EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 34);
             EXPECT_EQ(test::named<QComboBox>(p, "cb_res")->currentData().toString(), "Original");
             EXPECT_EQ(test::named<QSpinBox>(p, "sp_custom")->value(), 16);
             // The largest time the field takes is 99 minutes and 59.999 seconds: 99 × 60 + 59.999
             // = 5999.999.
             EXPECT_DOUBLE_EQ(test::named<TimeCodeSpin>(p, "sp_head")->value(), 5999.999);
             EXPECT_EQ(saved["preset"], "compact");
             EXPECT_EQ(saved["quality"]["crf"], 34);
             EXPECT_EQ(saved["resolution"]["custom"], 16);
             // Leaves open which container "MOV" in capitals turns into; it demands that the file
             // and the list agree on it.
             EXPECT_EQ(saved["format"],
                       u8(test::named<QComboBox>(p, "cb_format")->currentData().toString()));
         }},
        {"wrong types everywhere",
         R"({"compress_enabled":"yes","mute":[1],"quality":"high","trim":7,"shutdown":null})",
         [](SettingsPanel& p, const Settings& saved) {
             // A text where a switch belongs and a list where one belongs both give the default,
             // which is on for compression and off for mute. A whole group of the wrong type, like
             // the quality here, is replaced by its defaults.
             EXPECT_TRUE(test::named<QCheckBox>(p, "chk_compress")->isChecked());
             EXPECT_FALSE(test::named<QCheckBox>(p, "chk_mute")->isChecked());
             EXPECT_EQ(saved["mute"], false);
             EXPECT_EQ(saved["quality"]["crf"], 28);
             EXPECT_EQ(test::named<QSpinBox>(p, "sp_cd")->value(), 60);
         }},
    };
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.name);
        SettingsPanel& p = open(d.json);
        // No control was touched, so the test asks for a save itself; otherwise the file might
        // still hold the text written by hand. The corrected values are then read back from it.
        ASSERT_TRUE(w->test_seam().store.save());
        d.check(p, on_disk());
        // The window has to be gone before the next document is written, and p, which belonged to
        // it, goes out of scope with this round.
        w.reset();
    }
}

// Sets controls of several kinds, closes the window and builds a new one over the same file. The
// values differ from the defaults on purpose, since a default that comes back would prove nothing.
TEST_F(PanelTest, SettingsSurviveARestartExactlyAsShown) {
    {
        SettingsPanel& p = open();
        test::named<QCheckBox>(p, "chk_quality")->click();
        test::named<QSlider>(p, "crf_slider")->setValue(21);
        test::named<QCheckBox>(p, "chk_res")->click();
        test::named<QComboBox>(p, "cb_res")
            ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("CustomW"));
        test::named<QSpinBox>(p, "sp_custom")->setValue(1280);
        // Compression stays on, so this is a cut with encoding. With compression off the fast cut
        // would switch the resolution off again and the expectations below would not hold.
        test::named<QCheckBox>(p, "chk_trim")->click();
        test::named<TimeCodeSpin>(p, "sp_head")->setValue(12.5);
        test::named<QCheckBox>(p, "chk_shutdown")->click();
        test::named<QSpinBox>(p, "sp_cd")->setValue(45);
        test::named<QComboBox>(p, "cb_format")
            ->setCurrentIndex(test::named<QComboBox>(p, "cb_format")->findData("mkv"));
        test::named<QCheckBox>(p, "chk_keep_source")->click();
        // Closed first as a user would do it, so that whatever the window does on closing happens
        // before it is destroyed.
        w->close();
        w.reset();
    }
    SettingsPanel& p = open();
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_quality")->isChecked());
    EXPECT_EQ(test::named<QSlider>(p, "crf_slider")->value(), 21);
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_res")->isChecked());
    EXPECT_EQ(test::named<QComboBox>(p, "cb_res")->currentData().toString(), "CustomW");
    // The row's visibility is stored nowhere. It has to follow from the restored switch and the
    // restored choice.
    EXPECT_TRUE(test::named<QWidget>(p, "custom_row")->isVisible());
    EXPECT_EQ(test::named<QSpinBox>(p, "sp_custom")->value(), 1280);
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_trim")->isChecked());
    EXPECT_DOUBLE_EQ(test::named<TimeCodeSpin>(p, "sp_head")->value(), 12.5);
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_shutdown")->isChecked());
    EXPECT_EQ(test::named<QSpinBox>(p, "sp_cd")->value(), 45);
    EXPECT_EQ(test::named<QComboBox>(p, "cb_format")->currentData().toString(), "mkv");
    EXPECT_TRUE(test::named<QCheckBox>(p, "chk_keep_source")->isChecked());
    EXPECT_TRUE(p.options().keep_source_if_larger);
}

// Each change through a control reaches the table once: the expected outputs are repainted one
// time, whichever control it was and however many rules it touches.
TEST_F(PanelTest, EveryControlChangeRefreshesTheEstimatesOnce) {
    SettingsPanel& p = open();
    // Found by its type among the window's children, since the panel itself does not give out the
    // table.
    auto* table = w->findChild<TableController*>();
    ASSERT_NE(table, nullptr);
    int refreshes = 0;
    QObject::connect(table, &TableController::estimates_refreshed, table, [&] { ++refreshes; });
    // The order matters: compression goes off and straight back on, because with it off and a cut
    // set the quality, preset and resolution controls may be disabled, and a click on a disabled
    // box does nothing.
    const struct {
        const char* control;
        std::function<void()> change;
    } cases[] = {
        {"compress", [&] { test::named<QCheckBox>(p, "chk_compress")->click(); }},
        {"compress back", [&] { test::named<QCheckBox>(p, "chk_compress")->click(); }},
        {"quality switch", [&] { test::named<QCheckBox>(p, "chk_quality")->click(); }},
        {"quality slider",
         [&] {
             // Relative to the present value, so that the slider is sure to move: 28 becomes 31,
             // still below the upper end of 34. Setting the value it already has would send no
             // signal.
             test::named<QSlider>(p, "crf_slider")
                 ->setValue(test::named<QSlider>(p, "crf_slider")->value() + 3);
         }},
        {"preset",
         [&] {
             // Steps to the next entry and wraps at the end, so the choice differs from the
             // present one whatever that is, as long as the list has two entries.
             test::named<QComboBox>(p, "cb_preset")
                 ->setCurrentIndex((test::named<QComboBox>(p, "cb_preset")->currentIndex() + 1) %
                                   test::named<QComboBox>(p, "cb_preset")->count());
         }},
        {"resolution switch", [&] { test::named<QCheckBox>(p, "chk_res")->click(); }},
        {"resolution",
         [&] {
             test::named<QComboBox>(p, "cb_res")
                 ->setCurrentIndex((test::named<QComboBox>(p, "cb_res")->currentIndex() + 1) %
                                   test::named<QComboBox>(p, "cb_res")->count());
         }},
        {"trim switch", [&] { test::named<QCheckBox>(p, "chk_trim")->click(); }},
        {"head", [&] { test::named<QCheckBox>(p, "chk_head")->click(); }},
        {"mute", [&] { test::named<QCheckBox>(p, "chk_mute")->click(); }},
        {"acceleration", [&] { test::named<QCheckBox>(p, "chk_gpu")->click(); }},
        {"format",
         [&] {
             test::named<QComboBox>(p, "cb_format")
                 ->setCurrentIndex(test::named<QComboBox>(p, "cb_format")->findData("mkv"));
         }},
        {"keep source", [&] { test::named<QCheckBox>(p, "chk_keep_source")->click(); }},
    };
    for (const auto& c : cases) {
        // A copy and not a reference, since the comparison after the change needs the old values.
        const BatchOptions before = w->test_seam().store.options();
        // Set back before each change, so that the count belongs to one control and a repaint too
        // many is not carried over to the next case.
        refreshes = 0;
        c.change();
        // Guards the count below: a control that did nothing could not show that its change is
        // passed on a single time.
        EXPECT_FALSE(w->test_seam().store.options() == before)
            << c.control << ": the change was stored";
        EXPECT_EQ(refreshes, 1) << c.control;
    }
}

TEST_F(PanelTest, TheContainerReplansQueuedOutputsOnlyWhenIdle) {
    SettingsPanel& p = open();
    // A path is enough for this task; the file is not created, because planning the name is all
    // that is tested.
    Task t = w->test_seam().tasks.make_task(QDir(home.path()).filePath("v.mov"), QString(), 1);
    w->test_seam().tasks.append(t);
    // Gives the queued row its first output name, so that the change of container has something to
    // replace.
    test::part<Scheduler>(*w)->plan_queued_outputs(w->test_seam().store.options());
    // value_or turns a missing plan into an empty text, which fails the check in the ordinary way
    // instead of throwing.
    ASSERT_TRUE(w->test_seam().tasks.at(0).output_path.value_or("").endsWith(".mp4"));
    test::named<QComboBox>(p, "cb_format")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_format")->findData("mkv"));
    EXPECT_TRUE(w->test_seam().tasks.at(0).output_path.value_or("").endsWith(".mkv"));
    w->test_seam().run.running.store(true);
    test::named<QComboBox>(p, "cb_format")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_format")->findData("mov"));
    EXPECT_TRUE(w->test_seam().tasks.at(0).output_path.value_or("").endsWith(".mkv"))
        << "a running batch keeps the names it planned";
    // Cleared again so that the window is not destroyed while it still counts as running.
    w->test_seam().run.running.store(false);
}

TEST_F(PanelTest, ATypedTrimCountsWhenTheBatchStarts) {
    SettingsPanel& p = open();
    // Text in the field that has not been committed yet (no edit signal): the pre-run commit
    // takes it.
    test::named<TimeCodeSpin>(p, "sp_head")->lineEdit()->setText("00:02:250");
    // The field reads minutes, seconds and milliseconds, so "00:02:250" is 2 + 250 / 1000 = 2.25
    // seconds. The stored options are checked because they are what the run reads.
    w->start_queue();
    EXPECT_DOUBLE_EQ(w->test_seam().store.options().encode.head_seconds, 2.25);
}

TEST_F(PanelTest, TheColumnFitsWithoutAHorizontalScrollBar) {
    SettingsPanel& p = open();
    // Each of these switches opens its detail, and the column is at its fullest and widest with
    // all of them open, so a text that is too long shows up here.
    for (QCheckBox* sw :
         {test::named<QCheckBox>(p, "chk_quality"), test::named<QCheckBox>(p, "chk_res"),
          test::named<QCheckBox>(p, "chk_trim"), test::named<QCheckBox>(p, "chk_shutdown")}) {
        sw->click();
    }
    test::named<QComboBox>(p, "cb_res")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("CustomH"));
    test::named<QCheckBox>(p, "chk_compress")->click();  // the fast-cut hint too
    // Showing and hiding widgets only asks for a new layout; the widths measured below are right
    // after the posted events have been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.width(), SettingsPanel::WIDTH);
    auto* scroll = p.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A card that could not shrink to the width of the viewport is what would bring up the scroll
    // bar. The next line asks for more: the card fills the viewport exactly.
    EXPECT_LE(p.test_seam().card->minimumSizeHint().width(), scroll->viewport()->width());
    EXPECT_EQ(p.test_seam().card->width(), scroll->viewport()->width());
    // No text is cut: every label and box gets at least the width its text needs.
    for (QWidget* c : p.test_seam().card->findChildren<QWidget*>()) {
        auto* l = qobject_cast<QLabel*>(c);
        auto* b = qobject_cast<QAbstractButton*>(c);
        // Labels that wrap are left out, because a lack of width makes them taller and does not
        // cut their text. Hidden ones may not have been laid out, so their width says nothing.
        if ((l != nullptr && !l->wordWrap() && l->isVisible()) ||
            (b != nullptr && b->isVisible())) {
            EXPECT_GE(c->width(), c->minimumSizeHint().width())
                << (l != nullptr ? l->text() : b->text()).toStdString();
        }
    }
    save_shot(*w, "panel_all_open.png");
}

// The pixels of one arrow: how many are of `colour` (anti-aliased edges included), row by row.
struct ArrowPixels {
    int total = 0;
    // Holds just the rows in which a matching pixel was found, from top to bottom, so the first
    // and last entries are the two ends of the arrow and not blank margin.
    QList<int> rows;
};

ArrowPixels arrow_pixels(const QImage& image, const QRect& area, const QColor& colour) {
    ArrowPixels found;
    // QRect counts its bottom and right edges as part of the area, hence <= in both loops. The
    // area is in widget coordinates and used directly on the picture, so the two must have the
    // same scale.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int row = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the differences of the three channels. For #64748b, which is (100, 116,
            // 139), a pixel of (110, 126, 149) is 30 away and counts. The faded #cbd5e1, or (203,
            // 213, 225), is 103 + 97 + 86 = 286 away, so the two greys are not taken for each
            // other.
            row += (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue())) < 45
                       ? 1
                       : 0;
        }
        if (row > 0) {
            found.rows << row;
            found.total += row;
        }
    }
    return found;
}

// Asks the style where it places one part of the control. A widget that is no spin box is taken to
// be a combo box, so other kinds must not be passed in.
QRect arrow_area(QWidget* w, QStyle::SubControl which) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.subControls = QStyle::SC_All;
        // Both directions are given as open whatever the present value, since only the place of
        // the arrow is wanted here. The colour of the real state is read from the picture of the
        // widget.
        opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        opt.buttonSymbols = spin->buttonSymbols();
        opt.frame = true;
        return spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, which, spin);
    }
    auto* combo = qobject_cast<QComboBox*>(w);
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.subControls = QStyle::SC_All;
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, which, combo);
}

TEST_F(PanelTest, SpinBoxesAndListsDrawTheirArrows) {
    SettingsPanel& p = open();
    // Opens the details in which the custom size and the countdown lie; a hidden widget would stop
    // the loop at its visibility check.
    test::named<QCheckBox>(p, "chk_res")->click();
    test::named<QComboBox>(p, "cb_res")
        ->setCurrentIndex(test::named<QComboBox>(p, "cb_res")->findData("CustomH"));
    test::named<QCheckBox>(p, "chk_shutdown")->click();
    test::named<QSpinBox>(p, "sp_custom")
        ->setValue(720);  // both ways open: neither arrow is the faded one
    QCoreApplication::processEvents();
    const QColor arrow("#64748b");
    const QColor faded("#cbd5e1");
    enum class Points { Up, Down };
    struct Case {
        const char* name;
        QWidget* widget;
        QStyle::SubControl area;
        Points points;
    };
    const Case cases[] = {
        {"countdown up", test::named<QSpinBox>(p, "sp_cd"), QStyle::SC_SpinBoxUp, Points::Up},
        {"countdown down", test::named<QSpinBox>(p, "sp_cd"), QStyle::SC_SpinBoxDown, Points::Down},
        {"custom size up", test::named<QSpinBox>(p, "sp_custom"), QStyle::SC_SpinBoxUp, Points::Up},
        {"custom size down", test::named<QSpinBox>(p, "sp_custom"), QStyle::SC_SpinBoxDown,
         Points::Down},
        {"preset list", test::named<QComboBox>(p, "cb_preset"), QStyle::SC_ComboBoxArrow,
         Points::Down},
        {"resolution list", test::named<QComboBox>(p, "cb_res"), QStyle::SC_ComboBoxArrow,
         Points::Down},
        {"container list", test::named<QComboBox>(p, "cb_format"), QStyle::SC_ComboBoxArrow,
         Points::Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.widget->isVisible());
        const QRect area = arrow_area(c.widget, c.area);
        ASSERT_TRUE(area.isValid());
        // Makes sure the rectangle is the one at the right end. A wrong part of the control could
        // contain text, whose pixels might be counted as an arrow.
        ASSERT_GE(area.left(), c.widget->width() / 2) << "the arrow sits at the right end";
        const ArrowPixels drawn = arrow_pixels(c.widget->grab().toImage(), area, arrow);
        ASSERT_GE(drawn.rows.size(), 3) << "an arrow, not a line";
        EXPECT_GE(drawn.total, 10);
        // A triangle: one end narrow, the other wide; a bar or a stray line has equal rows.
        if (c.points == Points::Up) {
            // With rows of 1, 3, 5 and 7 pixels the test is 2 < 7 and holds. A bar with rows of 4
            // and 4 gives 8 < 4 and fails, and so does an arrow that points down.
            EXPECT_LT(drawn.rows.front() * 2, drawn.rows.back()) << drawn.rows.size();
        } else {
            EXPECT_GT(drawn.rows.front(), drawn.rows.back() * 2) << drawn.rows.size();
        }

        // Locked, the arrow stays in place in the faded grey.
        c.widget->setEnabled(false);
        // The locked look is caught in a picture first and the widget enabled again at once, so
        // the next cases, some of which use the same widget, start from the normal state.
        const QImage locked = c.widget->grab().toImage();
        c.widget->setEnabled(true);
        EXPECT_EQ(arrow_pixels(locked, area, arrow).total, 0);
        EXPECT_GE(arrow_pixels(locked, area, faded).rows.size(), 3);
    }
    // A countdown at its least cannot step down: that arrow fades, the other does not.
    test::named<QSpinBox>(p, "sp_cd")->setValue(test::named<QSpinBox>(p, "sp_cd")->minimum());
    const QImage at_min = test::named<QSpinBox>(p, "sp_cd")->grab().toImage();
    EXPECT_EQ(
        arrow_pixels(at_min, arrow_area(test::named<QSpinBox>(p, "sp_cd"), QStyle::SC_SpinBoxDown),
                     arrow)
            .total,
        0);
    EXPECT_GE(
        arrow_pixels(at_min, arrow_area(test::named<QSpinBox>(p, "sp_cd"), QStyle::SC_SpinBoxUp),
                     arrow)
            .total,
        10);
    save_shot(*p.test_seam().card, "panel_arrows.png");
}

}  // namespace

namespace {

// Clicks the "✨ AI 智能压缩" button and lets `answer` fill in the dialog it opens; false when no
// dialog came.
bool with_ai_dialog(SettingsPanel& p, const std::function<void(SmartDialog&)>& answer) {
    // The dialog is modal, so the mouse click below does not return until it is closed. The timer
    // is started beforehand and fires inside the dialog's own event loop, where it finds the
    // dialog and hands it over. The answer must close the dialog, or the click never returns.
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<SmartDialog*>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up, or while another modal window is. It then
        // keeps running and looks again 20 ms later.
        if (d == nullptr) {
            return;
        }
        // Stopped before the answer is called: an answer that runs the event loop, as save_shot
        // does, would otherwise let the timer fire again and start a second answer on the same
        // dialog.
        poll.stop();
        seen = true;
        answer(*d);
    });
    poll.start(20);
    QTest::mouseClick(test::named<QPushButton>(p, "btn_ai"), Qt::LeftButton);
    return seen;
}

// A click on the box of a check box or a radio button (a wide one takes clicks only there and on
// its text).
void click_box(QAbstractButton* b) {
    // Eight pixels from the left edge and halfway down is on the indicator. The default position,
    // the middle of the widget, could fall on empty space to the right of a short text.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

QAbstractButton* dialog_button(SmartDialog& d, QDialogButtonBox::StandardButton which) {
    // Looked up by its standard role and not by its text, so the language of the button does not
    // matter.
    return d.findChild<QDialogButtonBox*>()->button(which);
}

}  // namespace

// Opens the dialog three times in one window to accept, cancel and accept again, then checks in a
// second window what has been kept.
TEST_F(PanelTest, TheAiDialogSetsATargetThatSurvivesARestart) {
    {
        SettingsPanel& p = open();
        EXPECT_FALSE(test::named<QWidget>(p, "w_smart")->isVisible()) << "off by default";
        ASSERT_TRUE(with_ai_dialog(p, [](SmartDialog& d) {
            EXPECT_EQ(d.windowTitle(), "AI 智能压缩");
            EXPECT_FALSE(test::named<QCheckBox>(d, "chk_target")->isChecked());
            EXPECT_FALSE(test::named<QDoubleSpinBox>(d, "sp_mb")->isEnabled())
                << "nothing to set while the mode is off";
            click_box(test::named<QCheckBox>(d, "chk_target"));
            EXPECT_TRUE(test::named<QDoubleSpinBox>(d, "sp_mb")->isEnabled());
            // The box accepts a value set from code in either state, which is why the test first
            // checks that the click has enabled it.
            test::named<QDoubleSpinBox>(d, "sp_mb")->setValue(10);
            save_shot(d, "ai_dialog.png");
            QTest::mouseClick(dialog_button(d, QDialogButtonBox::Ok), Qt::LeftButton);
        }));
        EXPECT_TRUE(test::named<QWidget>(p, "w_smart")->isVisible());
        EXPECT_EQ(p.test_seam().smart_line->text(), "目标体积：每个文件 ≤ 10 MB");
        EXPECT_EQ(on_disk()["smart"]["mode"], "target_size");
        EXPECT_EQ(on_disk()["smart"]["target_mb"], 10.0);
        save_shot(*w, "panel_target_size.png");

        // Cancel keeps what was there.
        ASSERT_TRUE(with_ai_dialog(p, [](SmartDialog& d) {
            // The dialog has to open with the accepted values and not with the defaults it showed
            // the first time.
            EXPECT_TRUE(test::named<QCheckBox>(d, "chk_target")->isChecked());
            EXPECT_DOUBLE_EQ(test::named<QDoubleSpinBox>(d, "sp_mb")->value(), 10.0);
            click_box(test::named<QRadioButton>(d, "rb_percent"));
            test::named<QSpinBox>(d, "sp_percent")->setValue(30);
            QTest::mouseClick(dialog_button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
        }));
        // The unit was changed inside the dialog before the cancel, so it has to be megabytes
        // still, in the options and on disk.
        EXPECT_EQ(p.options().encode.target_unit, TargetUnit::Megabytes);
        EXPECT_EQ(on_disk()["smart"]["target_unit"], "mb");

        ASSERT_TRUE(with_ai_dialog(p, [](SmartDialog& d) {
            click_box(test::named<QRadioButton>(d, "rb_percent"));
            EXPECT_FALSE(test::named<QDoubleSpinBox>(d, "sp_mb")->isEnabled());
            test::named<QSpinBox>(d, "sp_percent")->setValue(30);
            QTest::mouseClick(dialog_button(d, QDialogButtonBox::Ok), Qt::LeftButton);
        }));
        EXPECT_EQ(p.test_seam().smart_line->text(), "目标体积：每个文件 ≤ 源文件的 30%");
        w->close();
        w.reset();
    }
    SettingsPanel& p = open();
    EXPECT_TRUE(test::named<QWidget>(p, "w_smart")->isVisible());
    EXPECT_EQ(p.test_seam().smart_line->text(), "目标体积：每个文件 ≤ 源文件的 30%");
    EXPECT_EQ(p.options().encode.smart_mode, SmartMode::TargetSize);
    EXPECT_EQ(p.options().encode.target_percent, 30);
    // The two targets are stored side by side and the unit chooses between them, so choosing 30
    // percent leaves the 10 MB in place.
    EXPECT_DOUBLE_EQ(p.options().encode.target_mb, 10.0);

    // The panel's own switch turns it off, and that is saved too.
    QTest::mouseClick(test::named<QPushButton>(p, "btn_smart_off"), Qt::LeftButton);
    EXPECT_FALSE(test::named<QWidget>(p, "w_smart")->isVisible());
    EXPECT_EQ(on_disk()["smart"]["mode"], "off");
    // Switching off changes the mode and not the numbers, so that switching on again can start
    // from the same target.
    EXPECT_EQ(p.options().encode.target_percent, 30) << "the target stays for the next time";
}

// "智能画质" beside "目标体积": checking one unchecks the other, the level is kept, and the panel
// shows the mode like the target size, turned off by its own switch.
TEST_F(PanelTest, TheAiDialogChoosesAtMostOneMode) {
    // Starts from a document with the target size on, so that choosing the other mode has
    // something to switch off.
    SettingsPanel& p = open(R"({"smart":{"mode":"target_size","target_mb":64}})");
    ASSERT_TRUE(with_ai_dialog(p, [](SmartDialog& d) {
        EXPECT_TRUE(test::named<QCheckBox>(d, "chk_target")->isChecked());
        EXPECT_FALSE(test::named<QCheckBox>(d, "chk_quality")->isChecked());
        EXPECT_TRUE(test::named<QRadioButton>(d, "rb_standard")->isChecked())
            << "the default level";
        EXPECT_FALSE(test::named<QRadioButton>(d, "rb_high")->isEnabled())
            << "no level to pick while the mode is off";
        click_box(test::named<QCheckBox>(d, "chk_quality"));
        EXPECT_TRUE(test::named<QCheckBox>(d, "chk_quality")->isChecked());
        EXPECT_FALSE(test::named<QCheckBox>(d, "chk_target")->isChecked());
        EXPECT_FALSE(test::named<QDoubleSpinBox>(d, "sp_mb")->isEnabled());
        EXPECT_TRUE(test::named<QRadioButton>(d, "rb_high")->isEnabled());
        click_box(test::named<QRadioButton>(d, "rb_high"));
        // Nothing is cut off at the bottom: the buttons lie inside the dialog.
        const QWidget* buttons = d.findChild<QDialogButtonBox*>();
        // The lower edge of the buttons is compared with the dialog's height, and the next line
        // asks that the dialog is no smaller than its contents want.
        EXPECT_LE(buttons->geometry().bottom(), d.height());
        EXPECT_GE(d.height(), d.sizeHint().height());
        // Room for the hints: each wraps in at most two lines, not down a narrow column.
        EXPECT_GE(d.width(), 460);
        for (QLabel* hint : d.findChildren<QLabel*>()) {
            if (hint->wordWrap()) {
                // The four pixels are slack for margins: with a line spacing of 16 the limit is 2
                // × 16 + 4 = 36, which two lines fit and three, at 48, do not.
                EXPECT_LE(hint->height(), 2 * hint->fontMetrics().lineSpacing() + 4)
                    << hint->text().toStdString();
            }
        }
        save_shot(d, "ai_dialog_quality.png");
        QTest::mouseClick(dialog_button(d, QDialogButtonBox::Ok), Qt::LeftButton);
    }));
    EXPECT_EQ(p.options().encode.smart_mode, SmartMode::TargetQuality);
    EXPECT_EQ(p.test_seam().smart_line->text(), "智能画质：高");
    EXPECT_EQ(on_disk()["smart"]["mode"], "target_quality");
    EXPECT_EQ(on_disk()["smart"]["quality_level"], "高");
    EXPECT_EQ(on_disk()["smart"]["target_mb"], 64.0) << "the target stays for the next time";
    save_shot(*w, "panel_target_quality.png");

    test::named<QCheckBox>(p, "chk_compress")->click();
    test::named<QCheckBox>(p, "chk_trim")->click();
    // The tail box is on by default, so this length, together with compression off and the cut on,
    // makes the run a fast cut.
    test::named<TimeCodeSpin>(p, "sp_tail")->setValue(0.56);
    ASSERT_EQ(run_mode(p.options()), RunMode::FastCut);
    // The mode is kept and still shown during a fast cut, with a second line after the break
    // saying that it does not apply.
    EXPECT_EQ(p.test_seam().smart_line->text(), "智能画质：高\n快速剪切时不按智能画质");
    // Compression comes back on, so that the last part does not run in the fast-cut state.
    test::named<QCheckBox>(p, "chk_compress")->click();

    // Unchecking both is off.
    ASSERT_TRUE(with_ai_dialog(p, [](SmartDialog& d) {
        EXPECT_TRUE(test::named<QRadioButton>(d, "rb_high")->isChecked());
        click_box(test::named<QCheckBox>(d, "chk_quality"));
        // Checking one mode unchecks the other, but unchecking must not switch the other on, or
        // there would be no way to turn both off.
        EXPECT_FALSE(test::named<QCheckBox>(d, "chk_target")->isChecked());
        QTest::mouseClick(dialog_button(d, QDialogButtonBox::Ok), Qt::LeftButton);
    }));
    EXPECT_FALSE(test::named<QWidget>(p, "w_smart")->isVisible());
    EXPECT_EQ(on_disk()["smart"]["mode"], "off");
    EXPECT_EQ(on_disk()["smart"]["quality_level"], "高");
}

// The same second line as for the quality mode, here with a target read from the file and without
// opening the dialog. It also shows that the line goes away again.
TEST_F(PanelTest, TheFastCutSaysItDoesNotHoldTheTarget) {
    SettingsPanel& p = open(R"({"smart":{"mode":"target_size","target_mb":64}})");
    EXPECT_EQ(p.test_seam().smart_line->text(), "目标体积：每个文件 ≤ 64 MB");
    test::named<QCheckBox>(p, "chk_compress")->click();
    test::named<QCheckBox>(p, "chk_trim")->click();
    test::named<TimeCodeSpin>(p, "sp_tail")->setValue(0.56);
    // Checked first, so that a failure tells a cut that never became fast from a line with the
    // wrong text.
    ASSERT_EQ(run_mode(p.options()), RunMode::FastCut);
    EXPECT_EQ(p.test_seam().smart_line->text(),
              "目标体积：每个文件 ≤ 64 MB\n快速剪切时不按目标体积");
    test::named<QCheckBox>(p, "chk_compress")->click();
    EXPECT_EQ(p.test_seam().smart_line->text(), "目标体积：每个文件 ≤ 64 MB");
}
