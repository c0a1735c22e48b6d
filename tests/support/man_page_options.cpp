/*
 * Compares the long options a program prints for --help with those that head the entries of its
 * manual page. Both texts are cut down to their option lines by a rule of their own and then
 * searched with the same pattern, so the resulting lists can be compared name by name. The check
 * reads the page first, then runs the program, and last reports each missing option as a separate
 * test failure.
 */
#include "support/man_page_options.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace vemo::test {

namespace {

// The look-behind refuses dashes that continue a word or a longer run, so "x--foo" and "---foo"
// give nothing. A match ends at the first other character: "--hive=FILE" gives "--hive".
const QRegularExpression kLongOption(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));

// Appends in order of first appearance and skips names already in the list, so repeated calls can
// gather into one list.
void addLongOptions(const QString& text, QStringList* options) {
    QRegularExpressionMatchIterator matches = kLongOption.globalMatch(text);
    while (matches.hasNext()) {
        const QString option = matches.next().captured();
        if (!options->contains(option)) options->append(option);
    }
}

// The text as it reads: "\-" is a dash, font changes ("\fB", "\f(CW", "\f[I]") and the
// zero-width "\&" are nothing.
QString undoRoffEscapes(QString line) {
    // Font changes must go before the search: in "\fB--help" the B would stand right before the
    // dashes and the pattern would refuse them. Traced in full, "\fB\-\-help\fR" becomes
    // "\-\-help" and then "--help".
    static const QRegularExpression fonts(
        QStringLiteral("\\\\f(\\[[^\\]]*\\]|\\([A-Za-z0-9]{2}|[A-Za-z0-9])"));
    line.remove(fonts);
    line.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    line.remove(QStringLiteral("\\&"));
    return line;
}

}  // namespace

QStringList helpOptions(const QString& helpText) {
    // Exactly two spaces, then the dash; deeper indented lines do not match. The whole matching
    // line is searched, so an option named in the description on that same line counts too.
    static const QRegularExpression optionLine(QStringLiteral("^  -\\S"));
    QStringList options;
    for (const QString& line : helpText.split(QLatin1Char('\n'))) {
        if (line.contains(optionLine)) addLongOptions(line, &options);
    }
    return options;
}

QStringList manPageEntryOptions(const QString& roff) {
    QStringList options;
    const QStringList lines = roff.split(QLatin1Char('\n'));
    // Starts at 1 because each line is judged by the one before it. Only a bare ".TP" counts, not
    // one with an argument.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i - 1].trimmed() == QLatin1String(".TP"))
            addLongOptions(undoRoffEscapes(lines[i]), &options);
    }
    return options;
}

void expectEntryForEveryHelpOption(const QString& programInBuild, const QString& pageInSource,
                                   const QStringList& known) {
    // The environment variable wins over the path compiled in, so the tests can run against a tree
    // that has been moved; the page's path below works the same way.
    const QString program =
        qEnvironmentVariable("VEMO_BINARY_DIR", QStringLiteral(VEMO_BINARY_DIR)) + u'/' +
        programInBuild;
    const QString pagePath =
        qEnvironmentVariable("VEMO_SOURCE_DIR", QStringLiteral(VEMO_SOURCE_DIR)) + u'/' +
        pageInSource;
    QFile page(pagePath);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly))
        << pagePath.toStdString() << ": " << page.errorString().toStdString();
    const QStringList documented = manPageEntryOptions(QString::fromUtf8(page.readAll()));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets a program with a graphical interface start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.start(program, {QStringLiteral("--help")});
    // Also false when the program could not start; the error string in the message tells the two
    // apart. The kill is waited for so that no running process is left when QProcess is destroyed.
    if (!run.waitForFinished(60000)) {
        run.kill();
        run.waitForFinished();
        FAIL() << program.toStdString()
               << " --help did not end: " << run.errorString().toStdString();
    }
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    ASSERT_EQ(run.exitCode(), 0) << err.toStdString();
    const QString helpText = QString::fromLocal8Bit(run.readAllStandardOutput());
    const QStringList shown = helpOptions(helpText);

    // Guards the comparison below: if the parsing found no options at all, that loop would have
    // nothing to check and would pass.
    for (const QString& option : known) {
        EXPECT_TRUE(shown.contains(option)) << option.toStdString() << " not found in --help:\n"
                                            << helpText.toStdString();
        EXPECT_TRUE(documented.contains(option))
            << option.toStdString() << " not found in the entries of " << pagePath.toStdString();
    }
    // One direction only: an entry in the page that --help does not list is not a failure.
    for (const QString& option : shown) {
        EXPECT_TRUE(documented.contains(option))
            << option.toStdString() << " is listed by --help but has no entry in "
            << pagePath.toStdString();
    }
}

}  // namespace vemo::test
