#include "update/installer_script.h"
#include "update_ui/installer_texts.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <ostream>

namespace torvix {
namespace {

// The names stand between @@ marks in both templates: fourteen text values, then PID, the one
// number.
const QStringList PLACEHOLDERS = {"ZIP",       "DST",       "EXEPATH", "EXENAME", "MARKER",
                                  "CONTENTS",  "TITLE",     "HEAD",    "SUB",     "T_WAIT",
                                  "T_EXTRACT", "T_INSTALL", "T_START", "T_FAIL",  "PID"};

// Every value different and awkward: quotes of both kinds, blanks, shell and PowerShell syntax,
// Chinese text, and a placeholder name inside a value.
InstallerParams awkward_params() {
    InstallerParams p;
    p.zip_path =
        QStringLiteral("C:\\Users\\O'Brien\\AppData\\Local\\Temp\\tvx_upd_1\\update [1].zip");
    p.dst_dir = QStringLiteral("D:\\Program Files\\托维 O'Neil's $env:PATH `n");
    p.exe_path =
        QStringLiteral("D:\\Program Files\\托维 O'Neil's $env:PATH `n\\torvix-compressor.exe");
    p.exe_name = QStringLiteral("torvix-compressor.exe");
    p.old_pid = 48213;
    // The curly apostrophe matters because PowerShell accepts it as a single quote. The @@PID@@
    // catches a builder that replaces one placeholder after another over the whole text: it would
    // turn this part of the path into 48213.
    p.marker_path = QStringLiteral("C:\\Temp\\it’s @@PID@@ tvx_upd_marker.txt");
    set_program_texts(p);
    return p;
}

// ValuesReachTheShellIntact compares by position, so this order must stay the same as that of the
// variables in its printf call. old_pid is left out because it is a number and is written without
// quotes.
QStringList text_values(const InstallerParams& p) {
    return {p.zip_path,     p.dst_dir,   p.exe_path, p.exe_name, p.marker_path,
            p.contents_dir, p.title,     p.head,     p.sub,      p.t_wait,
            p.t_extract,    p.t_install, p.t_start,  p.t_fail};
}

// One input with the results expected from _q (ps) and _q_sh (sh). Neither function adds the
// enclosing quotes, so an empty input stays empty and the tests put the quotes round the result
// themselves.
struct QuoteCase {
    const char* in;
    const char* ps;
    const char* sh;
};

class InstallerQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(InstallerQuoting, DoublesQuotesForPowerShellAndEscapesThemForTheShell) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(quote_ps(QString::fromUtf8(c.in)), QString::fromUtf8(c.ps));
    EXPECT_EQ(quote_sh(QString::fromUtf8(c.in)), QString::fromUtf8(c.sh));
}

// In the shell a quote has to close the string, add an escaped quote and open it again, so O'Brien
// becomes O'\''Brien; PowerShell just doubles it. The typographic quotes are doubled for
// PowerShell only, since the shell sees them as plain text. Dollar signs, backticks, double quotes
// and backslashes stay as they are, being literal inside single quotes in both languages.
INSTANTIATE_TEST_SUITE_P(
    Values, InstallerQuoting,
    ::testing::Values(QuoteCase{"", "", ""}, QuoteCase{"plain text", "plain text", "plain text"},
                      QuoteCase{"O'Brien", "O''Brien", "O'\\''Brien"},
                      QuoteCase{"''", "''''", "'\\'''\\''"},
                      QuoteCase{"it’s ‘x’ ‚y‛", "it’’s ‘‘x’’ ‚‚y‛‛", "it’s ‘x’ ‚y‛"},
                      QuoteCase{"$env:PATH `n \"q\" \\", "$env:PATH `n \"q\" \\",
                                "$env:PATH `n \"q\" \\"},
                      QuoteCase{"托维 视频", "托维 视频", "托维 视频"}));

// A placeholder missing from a template would silently drop its value, and a repeated one would
// upset the tests below that expect each quoted value exactly once.
TEST(InstallerTemplates, UseEachPlaceholderExactlyOnce) {
    for (const QString& tmpl : {QString::fromUtf8(TMPL_PS1), QString::fromUtf8(TMPL_SH)}) {
        for (const QString& name : PLACEHOLDERS) {
            EXPECT_EQ(tmpl.count(QStringLiteral("@@") + name + QStringLiteral("@@")), 1)
                << name.toStdString();
        }
    }
}

TEST(InstallerScriptPs1, ReplacesEveryPlaceholderWithItsQuotedValueOnce) {
    const InstallerParams p = awkward_params();
    const QString script = build_installer_script_ps1(p);
    EXPECT_FALSE(QRegularExpression(QStringLiteral("@@[A-Z_]+@@"))
                     .match(script.section(QStringLiteral("$Marker"), 0, 0))
                     .hasMatch());
    for (const QString& v : text_values(p)) {
        const QString quoted = QLatin1Char('\'') + quote_ps(v) + QLatin1Char('\'');
        EXPECT_EQ(script.count(quoted), 1) << quoted.toStdString();
    }
    EXPECT_EQ(script.count(QStringLiteral("$OldPid   = 48213\n")), 1);
    // The quote in "O'Brien" reaches the script doubled, never bare.
    EXPECT_FALSE(script.contains(QStringLiteral("O'Brien")));
    EXPECT_TRUE(script.contains(QStringLiteral("O''Brien")));
    // A placeholder name inside a value is text, not a placeholder.
    EXPECT_TRUE(script.contains(QStringLiteral("it’’s @@PID@@ tvx_upd_marker.txt")));
}

// An empty name must not reach either script as '', so both builders are checked for the fallback.
TEST(InstallerScriptPs1, EmptyContentsNameMeansTorvix) {
    InstallerParams p = awkward_params();
    p.contents_dir.clear();
    EXPECT_TRUE(build_installer_script_ps1(p).contains(QStringLiteral("$Contents = 'torvix'\n")));
    EXPECT_TRUE(build_installer_script_sh(p).contains(QStringLiteral("CONTENTS='torvix'\n")));
}

TEST(InstallerScriptPs1, PassesEveryPathLiterally) {
    const QString tmpl = QString::fromUtf8(TMPL_PS1);
    // Cmdlets take paths through -LiteralPath only; .NET calls take them as they are.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\s-Path(?!Type)\\b")).match(tmpl).hasMatch());
    EXPECT_FALSE(tmpl.contains(QStringLiteral("Start-Process")));
    for (const char* cmdlet :
         {"Test-Path", "Remove-Item", "Rename-Item", "Copy-Item", "Get-ChildItem"}) {
        const QRegularExpression use(QString::fromLatin1(cmdlet) + QStringLiteral(" (\\S+)"));
        auto it = use.globalMatch(tmpl);
        int uses = 0;
        while (it.hasNext()) {
            const auto m = it.next();
            ++uses;
            EXPECT_EQ(m.captured(1), QStringLiteral("-LiteralPath")) << m.captured(0).toStdString();
        }
        EXPECT_GT(uses, 0) << cmdlet;
    }
}

// The shell installer runs on Linux alone: Windows has no /bin/sh to run it with.
#ifndef Q_OS_WIN
TEST(InstallerScriptSh, ValuesReachTheShellIntact) {
    InstallerParams p = awkward_params();
    p.dst_dir = QStringLiteral("/opt/托维 O'Brien's $(id) `id` $HOME \\ \"x\" [a]*?\nline two");
    const QString script = build_installer_script_sh(p);
    for (const QString& v : text_values(p)) {
        EXPECT_EQ(script.count(QLatin1Char('\'') + quote_sh(v) + QLatin1Char('\'')), 1)
            << v.toStdString();
    }
    EXPECT_EQ(script.count(QStringLiteral("OLD_PID=48213\n")), 1);

    // Run the assignments for real and read the values back.
    const QString header = script.left(script.indexOf(QStringLiteral("SELF=$0")));
    QProcess sh;
    sh.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         header + QStringLiteral("printf '%s\\0' \"$ZIP\" \"$DST\" \"$EXE_PATH\" \"$EXE_NAME\" "
                                 "\"$MARKER\" \"$CONTENTS\" \"$TITLE\" \"$HEAD\" \"$SUB\" "
                                 "\"$T_WAIT\" \"$T_EXTRACT\" \"$T_INSTALL\" \"$T_START\" "
                                 "\"$T_FAIL\" \"$OLD_PID\"")});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    QList<QByteArray> got = sh.readAllStandardOutput().split('\0');
    ASSERT_EQ(got.size(), 16);
    got.removeLast();
    QStringList expected;
    for (const QString& v : text_values(p)) {
        expected << v;
    }
    expected << QStringLiteral("48213");
    QStringList actual;
    for (const QByteArray& g : got) {
        actual << QString::fromUtf8(g);
    }
    EXPECT_EQ(actual, expected);
}

TEST(InstallerScriptSh, IsValidShellSyntax) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tvx_upgrade.sh"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(build_installer_script_sh(awkward_params()).toUtf8());
    f.close();
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-n"), path});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
}

#endif

#ifndef Q_OS_WIN
TEST(InstallerScript, ThisSystemGetsTheShellScript) {
    const InstallerParams p = awkward_params();
    EXPECT_EQ(build_installer_script(p), build_installer_script_sh(p));
    EXPECT_EQ(installer_script_name(), QStringLiteral("tvx_upgrade.sh"));
    const InstallerCommand cmd = installer_command(QStringLiteral("/tmp/x y/tvx_upgrade.sh"));
    EXPECT_EQ(cmd.program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(cmd.arguments, QStringList{QStringLiteral("/tmp/x y/tvx_upgrade.sh")});
}
#else
TEST(InstallerScript, ThisSystemGetsThePowerShellScript) {
    const InstallerParams p = awkward_params();
    EXPECT_EQ(build_installer_script(p), build_installer_script_ps1(p));
    EXPECT_EQ(installer_script_name(), QStringLiteral("tvx_upgrade.ps1"));
    const QString script = QStringLiteral("C:\\x y\\tvx_upgrade.ps1");
    const InstallerCommand cmd = installer_command(script);
    EXPECT_EQ(cmd.program, QStringLiteral("powershell"));
    EXPECT_EQ(cmd.arguments,
              (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", script}));
}
#endif

// PowerShell cannot run here, so the Windows installer's guards are checked in its text: the
// steps that match the shell installer's, which the tests of test_installer_sh run for real.

// One numbered step of the PowerShell template, from its "# ---- N." heading to the next heading.
QString ps1_step(int n) {
    const QString tmpl = QString::fromUtf8(TMPL_PS1);
    // The dot and blank after the number keep step 1 from matching the headings of steps 10 to 14.
    const QString heading = QStringLiteral("# ---- %1. ").arg(n);
    const qsizetype from = tmpl.indexOf(heading);
    if (from < 0) {
        return {};
    }
    // The search starts behind the heading so as not to find it again. The last step has no
    // following heading, and the length -1 then takes the text to its end.
    const qsizetype to = tmpl.indexOf(QStringLiteral("# ---- "), from + heading.size());
    return tmpl.mid(from, to < 0 ? -1 : to - from);
}

struct Ps1Guard {
    const char* name;
    int step;
    const char* pattern;  // a regular expression over the step's text
    bool present;         // whether it must match or must not
};

// GoogleTest finds this by its signature and prints the guard's name instead of the raw bytes of
// the struct.
void PrintTo(const Ps1Guard& g, std::ostream* os) {
    *os << g.name;
}

class InstallerScriptPs1Guards : public ::testing::TestWithParam<Ps1Guard> {};

TEST_P(InstallerScriptPs1Guards, HoldInTheTemplate) {
    const Ps1Guard& g = GetParam();
    const QString step = ps1_step(g.step);
    // An empty step would satisfy any guard with present set to false, so a missing heading has to
    // fail here. The same goes for an invalid pattern below, which matches nothing.
    ASSERT_FALSE(step.isEmpty()) << "no step " << g.step;
    const QRegularExpression re(QString::fromUtf8(g.pattern));
    ASSERT_TRUE(re.isValid()) << re.errorString().toStdString();
    EXPECT_EQ(re.match(step).hasMatch(), g.present) << g.pattern << "\nin:\n" << step.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InstallerScriptPs1Guards,
    ::testing::Values(
        // The marker: the name deleted (a link itself, never its target), then a new file made.
        Ps1Guard{
            "MarkerDeletedThenMadeNew", 3,
            R"(\[IO\.File\]::Delete\(\$Marker\)[\s\S]*\(\$Marker, \[IO\.FileMode\]::CreateNew,)",
            true},
        Ps1Guard{"MarkerNeverWrittenThroughAnExistingName", 3,
                 R"(WriteAllText|Set-Content|Out-File|>)", false},
        // The install: every failure is counted, listing errors and unhandled files included.
        Ps1Guard{"ListingErrorsCount", 9,
                 R"(-ErrorVariable listErr\)\s*\$fail \+= @\(\$listErr\)\.Count)", true},
        Ps1Guard{"EachFailedCopyCounts", 9,
                 R"(try \{[^{}]*\[IO\.File\]::Copy\([^\n]*\n\s*\} catch \{\s*\$fail\+\+)", true},
        Ps1Guard{"FilesNotReachedCount", 9,
                 R"(\} catch \{\s*(#[^\n]*\n\s*)?\$fail \+= \[Math\]::Max\(1, \$files - \$k\))",
                 true},
        Ps1Guard{"AnyCopyFailureFailsVerification", 10, R"(\$good = \(\$fail -eq 0\) -and )", true},
        // The program must be one Windows can start, not merely a file of that name.
        Ps1Guard{"VerificationAsksWhetherTheProgramCanRun", 10,
                 R"(\$good = \(\$fail -eq 0\) -and \(Test-Program \$ExePath\) -and )", true},
        // The new program is started while the backup is still there, and one that does not
        // start is rolled back.
        Ps1Guard{"AFailedStartRollsBackBeforeTheBackupGoes", 14,
                 R"(if \(-not \(Start-Program\)\) \{\s*Invoke-Rollback\s*\}[\s\S]*)"
                 R"(Remove-Item -LiteralPath \$Bak )",
                 true},
        // The carry-over: each entry and each file on its own, every failure logged and keeping
        // the backup.
        Ps1Guard{"EachDataEntryLogsItsFailure", 12,
                 R"(foreach \(\$e in [^\n]*\{\s*try \{\s*Copy-Item [^\n]*\n\s*\} catch \{\s*)"
                 R"(\$dataFailed\+\+\s*Write-Log \('data restore err: ')",
                 true},
        Ps1Guard{"DataFailuresKeepTheBackup", 12,
                 R"(if \(\$dataFailed -eq 0\) \{[^{}]*\} else \{\s*\$keepBackup \+= )", true},
        Ps1Guard{"EachLocalFileHasItsOwnTry", 13,
                 R"(foreach \(\$f in [^\n]*\{[^{}]*(\{[^{}]*\}[^{}]*)*try \{\s*)"
                 R"(\[IO\.File\]::Copy\(\$f\.FullName, \$target, \$false\)\s*\$kept\+\+\s*)"
                 R"(\} catch \{\s*\$keepFailed\+\+\s*Write-Log \('local-only err: ')",
                 true},
        Ps1Guard{"LocalFailuresKeepTheBackup", 13,
                 R"(if \(\$keepFailed -gt 0\) \{\s*\$keepBackup \+= )", true},
        Ps1Guard{"BackupDeletedOnlyWhenNothingIsMissing", 14,
                 R"(if \(\$keepBackup\.Count -gt 0\) \{\s*Write-Log \('backup kept: ' \+ \$Bak)"
                 R"([^\n]*\n\s*\} else \{\s*try \{ Remove-Item -LiteralPath \$Bak )",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The two installers write the same log lines for the same failures.
TEST(InstallerTemplates, LogTheSameFailures) {
    const QString ps1 = QString::fromUtf8(TMPL_PS1);
    const QString sh = QString::fromUtf8(TMPL_SH);
    for (const char* line :
         {"'copy done files=", "'verify good=", "'data restore err: ", "'local-only err: ",
          "'backup kept: ", "'rollback done'", "'ROLLBACK'"}) {
        // The texts begin with the quote PowerShell uses; dropping it lets the shell template open
        // the string with either kind. A closing quote, as in 'ROLLBACK', stays part of the text
        // and must be found in both templates.
        const QString text = QString::fromUtf8(line).mid(1);
        EXPECT_TRUE(ps1.contains(QString::fromUtf8(line))) << line;
        EXPECT_TRUE(sh.contains(QLatin1Char('"') + text) || sh.contains(QLatin1Char('\'') + text))
            << line;
    }
}

// Without a PowerShell to parse it, at least every bracket of the template is closed in order
// (strings and comments skipped), so an edit that drops a brace cannot go unnoticed.
TEST(InstallerScriptPs1, BracketsPair) {
    const QString tmpl = QString::fromUtf8(TMPL_PS1);
    // Serves as a stack: an opening bracket is appended, and a closing one must fit the last
    // character, which is then removed. After "({" a "}" leaves "(", which must still be closed.
    QString open;
    int line = 1;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        if (c == u'\n') {
            ++line;
        } else if (c == u'#') {
            // Stops just before the line break, so the outer loop still counts that line.
            while (i + 1 < tmpl.size() && tmpl[i + 1] != u'\n') {
                ++i;
            }
        } else if (c == u'\'' || c == u'"') {
            // '' inside a single-quoted string and `" inside a double-quoted one do not end it.
            for (++i; i < tmpl.size(); ++i) {
                // A backtick escapes the next character in double-quoted strings only; in
                // single-quoted ones it is ordinary text.
                if (c == u'"' && tmpl[i] == u'`') {
                    ++i;
                } else if (tmpl[i] == c) {
                    // In 'O''Brien' the first inner quote is followed by another, so both are
                    // passed over and the string goes on to the quote after Brien.
                    if (c == u'\'' && i + 1 < tmpl.size() && tmpl[i + 1] == u'\'') {
                        ++i;
                    } else {
                        break;
                    }
                } else if (tmpl[i] == u'\n') {
                    // Line breaks inside strings count too, otherwise the line numbers in the
                    // failure messages would drift.
                    ++line;
                }
            }
        } else if (c == u'(' || c == u'{' || c == u'[') {
            open += c;
        } else if (c == u')' || c == u'}' || c == u']') {
            const QChar want = c == u')' ? u'(' : c == u'}' ? u'{' : u'[';
            // This has to stop the test before open.back(), which must not be called on an empty
            // string.
            ASSERT_FALSE(open.isEmpty()) << "unopened " << c.toLatin1() << " at line " << line;
            ASSERT_EQ(open.back(), want) << "mismatched " << c.toLatin1() << " at line " << line;
            open.chop(1);
        }
    }
    EXPECT_TRUE(open.isEmpty()) << "unclosed: " << open.toStdString();
}

}  // namespace
}  // namespace torvix
