#pragma once
// Holds a program's manual page to its --help: every long option that --help lists must head an
// entry of the page's OPTIONS (a ".TP" paragraph), so a new option cannot ship undocumented.

#include <QString>
#include <QStringList>

namespace vemo::test {

// Every long option ("--name") on the option lines of a --help text: the lines that start with
// two spaces and a dash ("  -h, --help   Show ..."), not the wrapped descriptions below them.
QStringList helpOptions(const QString& helpText);

// Every long option on the heading line of an entry (the line after ".TP") of a page in roff,
// with the escapes of the page undone ("\-\-machine\-hive" is "--machine-hive").
QStringList manPageEntryOptions(const QString& roff);

// Runs the build tree's programInBuild --help and fails the test for each option it lists that
// has no entry in the source tree's page pageInSource; fails too when either lists none of
// known, which both must have.
void expectEntryForEveryHelpOption(const QString& programInBuild, const QString& pageInSource,
                                   const QStringList& known);

}  // namespace vemo::test
