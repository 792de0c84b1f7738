// The command line's front door: every command parsed and helped from its declaration, wrong
// lines refused with the command's usage, and the manual page and completion kept in step.
#include "cli/command.h"
#include "cli/frontdoor.h"
#include "platform/profile/profile.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace melodex;

namespace {

struct Printed
{
    std::optional<int> code;
    QString out;
    QString err;
};

Printed run(const QStringList &arguments)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Printed p;
    p.code = cli::runCommand(arguments);
    p.out = QString::fromStdString(testing::internal::GetCapturedStdout());
    p.err = QString::fromStdString(testing::internal::GetCapturedStderr());
    return p;
}

QString longName(const QCommandLineOption &o)
{
    return QStringLiteral("--") + o.names().constLast();
}

QString sourceFile(const char *path)
{
    QFile f(QStringLiteral(MELODEX_SOURCE_DIR "/") + QLatin1String(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(FrontDoor, EveryCommandAnswersHelpFromItsDeclaration)
{
    const Printed all = run({QStringLiteral("help")});
    EXPECT_EQ(all.code, 0);
    for (const cli::Command &c : cli::commands()) {
        EXPECT_TRUE(all.out.contains(QStringLiteral("\n  ") + c.name + u' '))
            << c.name.toStdString();
        const Printed help = run({c.name, QStringLiteral("--help")});
        EXPECT_EQ(help.code, 0) << c.name.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: melodex ") + c.name))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status: ")));
        for (const QCommandLineOption &o : cli::optionsOf(c))
            EXPECT_TRUE(help.out.contains(longName(o))) << c.name.toStdString();
        // "melodex help NAME" is the same text.
        EXPECT_EQ(run({QStringLiteral("help"), c.name}).out, help.out);
    }
    EXPECT_EQ(run({QStringLiteral("--help")}).out, all.out);
    EXPECT_EQ(run({QStringLiteral("help"), QStringLiteral("nosuch")}).code, 2);
}

TEST(FrontDoor, WrongLinesAreRefusedWithTheCommandsUsage)
{
    for (const cli::Command &c : cli::commands()) {
        const QString usage = QStringLiteral("Usage: melodex ") + c.name;
        Printed p = run({c.name, QStringLiteral("--no-such-option")});
        EXPECT_EQ(p.code, 2) << c.name.toStdString();
        EXPECT_TRUE(p.err.contains(usage)) << p.err.toStdString();
        EXPECT_TRUE(p.out.isEmpty());
        for (const QCommandLineOption &o : cli::optionsOf(c)) {
            if (o.valueName().isEmpty())
                continue;
            for (const QString &missing : {longName(o), longName(o) + u'='}) {
                p = run({c.name, missing});
                EXPECT_EQ(p.code, 2) << missing.toStdString();
                EXPECT_TRUE(p.err.contains(usage)) << p.err.toStdString();
            }
        }
        int most = 0;
        for (const cli::Positional &a : c.positionals)
            most = (most < 0 || a.most < 0) ? -1 : most + a.most;
        if (most >= 0) {
            QStringList tooMany{c.name};
            for (int i = 0; i <= most; ++i)
                tooMany << QStringLiteral("word%1").arg(i);
            p = run(tooMany);
            EXPECT_EQ(p.code, 2) << c.name.toStdString();
            EXPECT_TRUE(p.err.contains(QStringLiteral("unexpected argument word%1").arg(most)))
                << p.err.toStdString();
        }
        if (!c.positionals.empty() && c.positionals.front().least > 0) {
            p = run({c.name});
            EXPECT_EQ(p.code, 2) << c.name.toStdString();
            EXPECT_TRUE(p.err.contains(c.positionals.front().name + QStringLiteral(" is missing")))
                << p.err.toStdString();
        }
    }
    const Printed typo = run({QStringLiteral("imprt"), QStringLiteral("songs.csv")});
    EXPECT_EQ(typo.code, 2);
    EXPECT_TRUE(typo.err.contains(QStringLiteral("no command is called imprt")));
    // Options of the window alone open the window.
    EXPECT_EQ(run({QStringLiteral("--data-dir"), QStringLiteral("/x")}).code, std::nullopt);
    EXPECT_EQ(run({}).code, std::nullopt);
}

TEST(FrontDoor, TheDataDirectoryMayComeBeforeTheCommandAndMustExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Printed p = run({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("check"),
                     QStringLiteral("--quick")});
    EXPECT_EQ(p.code, 0) << p.err.toStdString();
    p = run({QStringLiteral("check"), QStringLiteral("--data-dir"), dir.filePath("nope")});
    EXPECT_EQ(p.code, 2);
    EXPECT_TRUE(p.err.contains(QStringLiteral("does not exist"))) << p.err.toStdString();
}

TEST(FrontDoor, TheManualPageAndTheCompletionKnowEveryCommandAndOption)
{
    const QString manual = sourceFile("packaging/melodex.1");
    const QString completion = sourceFile("packaging/melodex.bash-completion");
    ASSERT_FALSE(manual.isEmpty());
    ASSERT_FALSE(completion.isEmpty());
    QString commandList;
    for (const QString &line : completion.split(u'\n'))
        if (line.trimmed().startsWith(QLatin1String("local commands=")))
            commandList = line;
    for (const cli::Command &c : cli::commands()) {
        EXPECT_TRUE(manual.contains(
            QRegularExpression(QStringLiteral("\n\\.B[IR]? \"?%1[ \"\n]").arg(c.name))))
            << "manual: " << c.name.toStdString();
        EXPECT_TRUE(commandList.contains(u' ' + c.name + u' ') ||
                    commandList.contains(u'"' + c.name + u' '))
            << "completion: " << c.name.toStdString();
        for (const QCommandLineOption &o : cli::optionsOf(c)) {
            const QString name = longName(o);
            EXPECT_TRUE(manual.contains(QString(name).replace(u'-', QStringLiteral("\\-"))))
                << "manual: " << c.name.toStdString() << ' ' << name.toStdString();
            EXPECT_TRUE(completion.contains(name))
                << "completion: " << c.name.toStdString() << ' ' << name.toStdString();
        }
    }
}

TEST(FrontDoor, ACatalogueOnAServerIsRefusedWhereItCannotBeUsed)
{
    QTemporaryDir dir;
    const QString ini = QStringLiteral("SGLDX97.INI");
    const QString section = QStringLiteral("Settings");
    const QString key = QStringLiteral("Database");

    // This build of the test offers no server engine: --database says so and nothing runs.
    Printed p =
        run({QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("--data-dir"),
             dir.path(), QStringLiteral("--database"), QStringLiteral("postgresql:///melodex")});
    EXPECT_EQ(p.code, 1);
    EXPECT_TRUE(p.err.contains(QStringLiteral("built without PostgreSQL support")))
        << p.err.toStdString();
    EXPECT_TRUE(p.out.isEmpty());

    // The preferences put the catalogue on a server: a command that works only on the data
    // directory's files refuses rather than working on files that are not the catalogue.
    ASSERT_TRUE(Profile::writeString(ini, section, key, QStringLiteral("service=melodex")));
    p = run({QStringLiteral("stats"), QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(p.code, 1);
    EXPECT_TRUE(p.err.contains(QStringLiteral("does not work on a server yet")))
        << p.err.toStdString();
    p = run(
        {QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(p.code, 1);
    EXPECT_TRUE(p.err.contains(QStringLiteral("built without PostgreSQL support")));

    // A password in the setting is never used.
    ASSERT_TRUE(
        Profile::writeString(ini, section, key, QStringLiteral("postgresql://me:secret@host/db")));
    p = run(
        {QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(p.code, 1);
    EXPECT_TRUE(p.err.contains(QStringLiteral("holds a password"))) << p.err.toStdString();
    EXPECT_FALSE(p.err.contains(QStringLiteral("secret")));

    ASSERT_TRUE(Profile::writeString(ini, section, key, QString()));
    p = run({QStringLiteral("check"), QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(p.code, 0) << p.err.toStdString();
}
