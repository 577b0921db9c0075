// The interface language: every screen of the program walked widget by widget, once in English
// (no Chinese left anywhere a user reads) and once in Chinese (exactly the texts the program has
// always shown, kept in data/walk_zh.txt).
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/segment_review_dialog.h"
#include "app/settings_panel.h"
#include "app/shutdown_countdown.h"
#include "app/smart_dialog.h"
#include "app/translations.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "ffmpeg/media_fixture.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_info_dialog.h"
#include "table/task_model.h"
#include "table/task_table.h"
#include "update_ui/force_update_overlay.h"
#include "update_ui/update_flow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <set>

using namespace torvix;

namespace {

// A 1920x1080 screen, so the window can take both sizes the texts must fit at (1280x720 and
// 1920x1080). The offscreen platform reads its screens from a file named in the platform
// argument, set before the application starts (the test main only picks the platform when none
// is given); Qt splits that argument at colons, so the file is named relative to the working
// directory.
QString screen_file() {
    return QStringLiteral("torvix_language_walk_%1.json").arg(QCoreApplication::applicationPid());
}

const bool BIG_SCREEN = [] {
    const QString path = screen_file();
    std::atexit([] { QFile::remove(screen_file()); });
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1080,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toLocal8Bit());
    return true;
}();

// The folder the walk's languages are set up from: the test's own, or on Windows a copy with
// Qt's Chinese catalogue in "translations" beside it, as the release ships it (the cross-built Qt
// has none).
QString program_dir() {
#ifdef TORVIX_SHIPPED_CATALOGUE_DIR
    static QTemporaryDir dir;
    static const bool copied = [] {
        const QDir shipped(QDir(dir.path()).filePath(QStringLiteral("translations")));
        return QDir().mkpath(shipped.path()) &&
               QFile::copy(QStringLiteral(TORVIX_SHIPPED_CATALOGUE_DIR "/qtbase_zh_CN.qm"),
                           shipped.filePath(QStringLiteral("qtbase_zh_CN.qm")));
    }();
    EXPECT_TRUE(copied);
    return dir.path();
#else
    return QCoreApplication::applicationDirPath();
#endif
}

// One text a user can read, and where: "<screen> <object>: <text>".
struct Seen {
    QString screen;
    QString where;
    QString text;
};

QString where_of(const QObject* o) {
    const QString name = o->objectName();
    return QString::fromLatin1(o->metaObject()->className()) +
           (name.isEmpty() ? QString() : QLatin1Char('#') + name);
}

void add(std::vector<Seen>& out, const QString& screen, const QObject* o, const QString& what,
         const QString& text) {
    if (!text.trimmed().isEmpty()) {
        out.push_back({screen, where_of(o) + QLatin1Char('.') + what, text});
    }
}

// A combo box's list shows the items already read from the combo box itself.
bool in_combo_popup(const QWidget* w) {
    for (const QObject* p = w->parent(); p != nullptr; p = p->parent()) {
        if (qobject_cast<const QComboBox*>(p) != nullptr) {
            return true;
        }
    }
    return false;
}

void walk_model(std::vector<Seen>& out, const QString& screen, const QAbstractItemView* view) {
    const QAbstractItemModel* m = view->model();
    if (m == nullptr || in_combo_popup(view)) {
        return;
    }
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        for (int c = 0; c < m->columnCount(); ++c) {
            add(out, screen, view, QStringLiteral("header"),
                m->headerData(c, Qt::Horizontal, role).toString());
            for (int r = 0; r < m->rowCount(); ++r) {
                add(out, screen, view, QStringLiteral("cell"),
                    m->index(r, c).data(role).toString());
            }
        }
    }
}

// Everything a widget and its children show or say: texts, titles, tips, placeholders, list
// items, table headers and cells, accessible names, the actions' texts. Hidden widgets too: they
// are shown when their moment comes.
void walk(std::vector<Seen>& out, const QString& screen, QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w->isWindow()) {
            add(out, screen, w, QStringLiteral("title"), w->windowTitle());
        }
        add(out, screen, w, QStringLiteral("tip"), w->toolTip());
        add(out, screen, w, QStringLiteral("status_tip"), w->statusTip());
        add(out, screen, w, QStringLiteral("whats_this"), w->whatsThis());
        add(out, screen, w, QStringLiteral("accessible"), w->accessibleName());
        add(out, screen, w, QStringLiteral("accessible_description"), w->accessibleDescription());
        for (const QAction* a : w->actions()) {
            add(out, screen, w, QStringLiteral("action"), a->text());
            add(out, screen, w, QStringLiteral("action_tip"), a->toolTip());
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            add(out, screen, w, QStringLiteral("text"), l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            add(out, screen, w, QStringLiteral("text"), b->text());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(out, screen, w, QStringLiteral("text"), e->text());
            add(out, screen, w, QStringLiteral("placeholder"), e->placeholderText());
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            add(out, screen, w, QStringLiteral("text"), t->toPlainText());
            add(out, screen, w, QStringLiteral("placeholder"), t->placeholderText());
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            add(out, screen, w, QStringLiteral("text"), p->toPlainText());
            add(out, screen, w, QStringLiteral("placeholder"), p->placeholderText());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i) {
                add(out, screen, w, QStringLiteral("item"), c->itemText(i));
                add(out, screen, w, QStringLiteral("item_tip"),
                    c->itemData(i, Qt::ToolTipRole).toString());
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            add(out, screen, w, QStringLiteral("title"), g->title());
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            add(out, screen, w, QStringLiteral("text"), bar->text());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(out, screen, w, QStringLiteral("tab"), tabs->tabText(i));
                add(out, screen, w, QStringLiteral("tab_tip"), tabs->tabToolTip(i));
            }
        } else if (auto* sb = qobject_cast<QStatusBar*>(w)) {
            add(out, screen, w, QStringLiteral("message"), sb->currentMessage());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            walk_model(out, screen, view);
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            add(out, screen, w, QStringLiteral("special"), spin->specialValueText());
            if (auto* s = qobject_cast<QSpinBox*>(w)) {
                add(out, screen, w, QStringLiteral("prefix"), s->prefix());
                add(out, screen, w, QStringLiteral("suffix"), s->suffix());
            } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
                add(out, screen, w, QStringLiteral("prefix"), d->prefix());
                add(out, screen, w, QStringLiteral("suffix"), d->suffix());
            }
        }
    }
}

// Han characters, and the full-width punctuation that only Chinese text uses.
bool has_chinese(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{ff00}-"
                       "\\x{ffef}]"));
    return re.match(s).hasMatch();
}

// The shown labels, buttons and table headers narrower than their texts: "<object>: <text>
// (<width> < <needed>)". A label that wraps its words or shows a picture is left to its layout.
QStringList clipped(QWidget* root) {
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || in_combo_popup(w)) {
            continue;
        }
        // Cut at the side by a parent (a scrolled column wider than its view): vertical scrolling
        // is how the column shows its rows, so only the width counts.
        if (!w->isWindow()) {
            const QRect own(w->mapTo(w->window(), QPoint(0, 0)), w->size());
            QRect shown = own;
            for (QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow();
                 p = p->parentWidget()) {
                shown &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
            }
            if (!shown.isEmpty() && shown.width() < own.width()) {
                out << QStringLiteral("%1: cut at the side (%2 of %3 px shown)")
                           .arg(where_of(w))
                           .arg(shown.width())
                           .arg(own.width());
                continue;
            }
        }
        QString text;
        int needed = 0;
        int width = 0;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) {
                continue;
            }
            text = l->text();
            needed = l->minimumSizeHint().width();
            width = l->width();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) {
                continue;
            }
            text = b->text();
            needed = b->sizeHint().width();
            width = b->width();
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            // The titles are drawn bold and centred, 11 px in from each side (the window's
            // style sheet); a sortable column's glyph takes the last 16 px of the right end.
            QFont bold = h->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            auto* sortable = qobject_cast<SortableHeader*>(h);
            for (int i = 0; i < h->count(); ++i) {
                const QString title = h->model()->headerData(i, h->orientation()).toString();
                int text_width = 0;
                for (const QString& line : title.split(QLatin1Char('\n'))) {
                    text_width = std::max(text_width, fm.horizontalAdvance(line));
                }
                const bool glyph = sortable != nullptr && !sortable->glyph_for(i).isEmpty();
                const int margin = 2 * (glyph ? SortableHeader::GLYPH_W : 11);
                if (!h->isSectionHidden(i) && !title.isEmpty() &&
                    h->sectionSize(i) < text_width + margin) {
                    out << QStringLiteral("%1 header %2: %3 (%4 < %5)")
                               .arg(where_of(h))
                               .arg(i)
                               .arg(title)
                               .arg(h->sectionSize(i))
                               .arg(text_width + margin);
                }
            }
            continue;
        } else if (auto* table = qobject_cast<TaskTable*>(w)) {
            // The status badges (12 px bold, 8 px padding and the border each side, 2 px clear
            // of the cell) of the ordinary states; a note ("已跳过：…") may end in "…".
            QFont badge = table->font();
            badge.setPixelSize(12);
            badge.setBold(true);
            const QFontMetrics bm(badge);
            const int column = table->columnWidth(COL_STATUS);
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                const QString status = table->model()->index(r, COL_STATUS).data().toString();
                const int badge_width = bm.horizontalAdvance(status) + 16 + 2 + 4;
                if (!status.contains(QLatin1Char(':')) && !status.contains(QChar(0xff1a)) &&
                    column < badge_width) {
                    out << QStringLiteral("status badge %1 (%2 < %3)")
                               .arg(status)
                               .arg(column)
                               .arg(badge_width);
                }
            }
            continue;
        } else {
            continue;
        }
        if (width < needed) {
            out << QStringLiteral("%1: %2 (%3 < %4)").arg(where_of(w), text).arg(width).arg(needed);
        }
    }
    return out;
}

// Runs `walk_it` on the modal dialog or popup that `open` brings up, then closes it.
void with_modal(const std::function<void()>& open, const std::function<void(QWidget&)>& walk_it) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activePopupWidget();
        if (w == nullptr) {
            w = QApplication::activeModalWidget();
        }
        if (w != nullptr) {
            seen = true;
            walk_it(*w);
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                menu->close();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                box->reject();
            } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->reject();
            }
        }
    });
    open();
    EXPECT_TRUE(seen) << "nothing modal came up";
}

// The walk, screen by screen, in the language installed now. `files` are the clips' names:
// named files are the user's own, in whatever language.
struct LanguageWalk : test::WindowFixture {
    QStringList file_names;
    QString shots;  // the screens' pictures go to build/screens/<shots>_<screen>.png

    void save_shot(QWidget& w, const QString& screen) const {
        QDir().mkpath(QStringLiteral(TORVIX_BUILD_DIR "/screens"));
        EXPECT_TRUE(w.grab().save(
            QStringLiteral(TORVIX_BUILD_DIR "/screens/%1_%2.png").arg(shots, screen)));
    }

    QString copy(const QString& clip, const QString& name) {
        const QString path = QDir(src.path()).filePath(name);
        EXPECT_TRUE(QFile::copy(clip, path));
        file_names << name << QFileInfo(name).completeBaseName();
        return path;
    }

    std::vector<Seen> walk_everything() {
        std::vector<Seen> seen;
        MainWindow w(test::quiet_options());
        w.resize(1280, 720);
        w.show();
        w.add_files({copy(test::clips().clip, "a.mp4"), copy(test::clips().mpeg4_mkv, "b.mkv")});
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return w.test_seam().tasks.size() == 2 && test::part<Intake>(w)->pending() == 0;
        }));
        test::part<Prober>(w)->pool()->waitForDone();
        QCoreApplication::processEvents();
        walk(seen, QStringLiteral("window"), &w);
        save_shot(w, QStringLiteral("window"));

        // The settings panel's AI dialog.
        with_modal([&] { test::named(w, "btn_ai")->click(); },
                   [&](QWidget& d) {
                       walk(seen, QStringLiteral("smart_dialog"), &d);
                       save_shot(d, QStringLiteral("smart_dialog"));
                   });

        // The table's menu on the first row.
        auto* table = test::part<TaskTable>(w);
        const QPoint row0 = table->visualRect(table->model()->index(0, COL_NAME)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, row0);
        with_modal(
            [&] {
                QContextMenuEvent e(QContextMenuEvent::Mouse, row0,
                                    table->viewport()->mapToGlobal(row0));
                QCoreApplication::sendEvent(table->viewport(), &e);
            },
            [&](QWidget& m) { walk(seen, QStringLiteral("table_menu"), &m); });

        // The info dialog of the first file.
        with_modal([&] { QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row0); },
                   [&](QWidget& d) {
                       walk(seen, QStringLiteral("info_dialog"), &d);
                       save_shot(d, QStringLiteral("info_dialog"));
                   });

        // The countdown after a run with shutdown on.
        {
            ShutdownCountdown countdown(60, &w);
            walk(seen, QStringLiteral("countdown"), &countdown);
            save_shot(countdown, QStringLiteral("countdown"));
        }

        // The detection's result list: one file with both ends found, one with nothing.
        {
            SegmentFinding found;
            found.path = QDir(src.path()).filePath(QStringLiteral("a.mp4"));
            found.duration = 2.0;
            found.opening = Segment{0.0, 0.5};
            found.opening_confidence = FindingConfidence::High;
            found.ending = Segment{1.5, 2.0};
            found.ending_confidence = FindingConfidence::Low;
            SegmentFinding nothing;
            nothing.path = found.path;
            nothing.duration = 2.0;
            SegmentReviewDialog review({{"t1", "a.mp4", found}, {"t2", "b.mkv", nothing}},
                                       QString());
            walk(seen, QStringLiteral("review"), &review);
            save_shot(review, QStringLiteral("review"));
        }

        // The update screens: the offer, the package ready, the forced screen.
        UpdateInfo info;
        info.update = true;
        info.latest = QStringLiteral("9.9");
        info.size = 12 * 1024 * 1024;
        auto* flow = test::part<UpdateFlow>(w);
        with_modal([&] { flow->show_update_dialog(info); },
                   [&](QWidget& d) { walk(seen, QStringLiteral("update_offer"), &d); });
        with_modal([&] { flow->show_ready_dialog(info); },
                   [&](QWidget& d) { walk(seen, QStringLiteral("update_ready"), &d); });
        {
            info.is_force = true;
            ForceUpdateOverlay overlay(
                info, [] {}, [] {}, [] {}, &w);
            overlay.offer_later();
            walk(seen, QStringLiteral("update_force"), &overlay);
            save_shot(overlay, QStringLiteral("update_force"));
            overlay.allow_close();
        }

        // Mid-run: the first file encoding.
        QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
        EXPECT_TRUE(w.test_seam().run.running.load());
        QCoreApplication::processEvents();
        walk(seen, QStringLiteral("running"), &w);
        save_shot(w, QStringLiteral("running"));
        // The question a clear asks while files are encoding; answered no, the run goes on.
        with_modal([&] { w.clear_queue(); },
                   [&](QWidget& box) { walk(seen, QStringLiteral("running_question"), &box); });
        EXPECT_EQ(w.test_seam().tasks.size(), 2);
        w.close_without_asking();
        return seen;
    }

    void expect_nothing_clipped(UiLanguage language);

    // The walk's texts with the temporary folders put as placeholders.
    QString plain(QString text) const {
        for (const QString& dir : {src.path(), home.path(), xdg.path(), app.path(QString())}) {
            text.replace(QDir::cleanPath(dir), QStringLiteral("<dir>"));
            text.replace(QDir::toNativeSeparators(QDir::cleanPath(dir)), QStringLiteral("<dir>"));
        }
        // The paths as Windows writes them ("<dir>\Desktop") read like Linux's.
        return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    // File names are the user's own; the language list names each language in its own script.
    bool only_file_names(const Seen& seen) const {
        if (seen.where == u"QComboBox#cb_language.item" && seen.text == u"中文") {
            return true;
        }
        QString rest = seen.text;
        for (const QString& name : file_names) {
            rest.remove(name);
        }
        return !has_chinese(rest);
    }
};

}  // namespace

TEST_F(LanguageWalk, InEnglishNoScreenShowsChinese) {
    ASSERT_TRUE(set_ui_language(*qApp, program_dir(), UiLanguage::English));
    shots = QStringLiteral("en");
    const std::vector<Seen> seen = walk_everything();
    std::set<QString> chinese;
    for (const Seen& s : seen) {
        if (!only_file_names(s)) {
            chinese.insert(s.screen + QLatin1Char(' ') + s.where + QStringLiteral(": ") + s.text);
        }
    }
    set_ui_language(*qApp, program_dir(), UiLanguage::Chinese);
    EXPECT_GT(seen.size(), 200U) << "the walk reached the screens";
    QStringList lines(chinese.begin(), chinese.end());
    EXPECT_TRUE(chinese.empty()) << chinese.size() << " texts still Chinese:\n"
                                 << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LanguageWalk, InChineseEveryScreenShowsTheTextsItAlwaysHas) {
    set_ui_language(*qApp, program_dir(), UiLanguage::Chinese);
    shots = QStringLiteral("zh");
    const std::vector<Seen> seen = walk_everything();
    // The Chinese texts of the idle screens (the running window's figures and counts change from
    // run to run), one per line, each line's breaks written as "\n".
    std::set<QString> texts;
    for (const Seen& s : seen) {
        if (!s.screen.startsWith(u"running") && has_chinese(s.text)) {
            texts.insert(plain(s.text).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        }
    }
    QStringList got(texts.begin(), texts.end());
    QFile out(QStringLiteral(TORVIX_BUILD_DIR "/screens/walk_zh.txt"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write((got.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    out.close();

    QFile expected(QStringLiteral(TORVIX_SOURCE_DIR "/tests/app/data/walk_zh.txt"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    QStringList want = QString::fromUtf8(expected.readAll()).split(QLatin1Char('\n'));
    want.removeAll(QString());
    const std::set<QString> want_set(want.begin(), want.end());
    QStringList missing;
    QStringList extra;
    for (const QString& t : want_set) {
        if (texts.count(t) == 0) {
            missing << t;
        }
    }
    for (const QString& t : texts) {
        if (want_set.count(t) == 0) {
            extra << t;
        }
    }
    EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
        << "missing:\n"
        << missing.join(QLatin1Char('\n')).toStdString() << "\nnew:\n"
        << extra.join(QLatin1Char('\n')).toStdString() << "\n(this run's list: " TORVIX_BUILD_DIR
        << "/screens/walk_zh.txt)";
}

// Nothing cut short at a small laptop's size and a desktop's, idle, mid-run and in the AI
// dialog, in either language (English is the longer).
void LanguageWalk::expect_nothing_clipped(UiLanguage language) {
    ASSERT_TRUE(BIG_SCREEN);
    ASSERT_TRUE(set_ui_language(*qApp, program_dir(), language));
    MainWindow w(test::quiet_options());
    w.show();
    w.add_files({copy(test::clips().clip, QStringLiteral("a.mp4")),
                 copy(test::clips().mpeg4_mkv, QStringLiteral("b.mkv"))});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.test_seam().tasks.size() == 2 && test::part<Intake>(w)->pending() == 0; }));
    test::part<Prober>(w)->pool()->waitForDone();
    QCoreApplication::processEvents();
    const auto check = [&](const char* when) {
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            w.resize(size);
            QCoreApplication::processEvents();
            // A text the run's timer changed in that pass is laid out before it is measured, as
            // the next pass would (the check itself runs no events).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ASSERT_EQ(w.size(), size);
            EXPECT_EQ(clipped(&w), QStringList())
                << when << ", " << size.width() << "x" << size.height();
        }
    };
    check("idle");
    with_modal([&] { test::named(w, "btn_ai")->click(); },
               [&](QWidget& d) { EXPECT_EQ(clipped(&d), QStringList()) << "the AI dialog"; });
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(w.test_seam().run.running.load());
    check("mid-run");
    w.close_without_asking();
    set_ui_language(*qApp, program_dir(), UiLanguage::Chinese);
}

TEST_F(LanguageWalk, InEnglishNoTextIsClippedAt1280x720Or1920x1080) {
    expect_nothing_clipped(UiLanguage::English);
}

TEST_F(LanguageWalk, InChineseNoTextIsClippedAt1280x720Or1920x1080) {
    expect_nothing_clipped(UiLanguage::Chinese);
}
