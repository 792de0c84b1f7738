// Tests of the "Preferences" dialog: its bindings, what OK writes, Cancel, and the runs it starts.
#include "app/globals.h"
#include "app/preferences.h"
#include "data/fileopen.h"
#include "data/records.h"
#include "platform/picture/calendar.h"
#include "platform/profile/profile.h"
#include "platform/store/store.h"
#include "scripteddialogservice.h"
#include "scriptedmessageservice.h"
#include "ui/albums/browsealbum.h"
#include "ui/browserservice.h"
#include "ui/interchange/batchprogresswindow.h"
#include "ui/maintenance/maintenanceprocedures.h"
#include "ui/maintenance/preferencesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace melodex;

class PreferencesDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void okWritesTheSettingsInOrderAndTellsOfADateChangeOnce();
    void controlsEditTheGlobalsAtOnce();
    void cancelRestoresTheSavedSettingsOrTheirDefaults();
    void aPictureOfNoChoiceIsShownRawAndKept();
    void yearOnlyConvertsTheDatesOnlyWhenTheUserAgrees_data();
    void yearOnlyConvertsTheDatesOnlyWhenTheUserAgrees();
    void aYearOnlyConversionStoppedHalfwayLeavesTheFormat_data();
    void aYearOnlyConversionStoppedHalfwayLeavesTheFormat();
    void aSettingsFileThatCannotBeWrittenKeepsTheDialogOpen();
    void housekeepingRunsAfterYesAndTheDialogStaysOpen();
    void browseSetsTheLogoUnlessCancelled();
    void theDataFolderIsShownAndOpensInTheDesktop();
    void backUpCatalogueWritesTheArchiveTheUserNames();
    void restoreCatalogueAsksFirstAndPutsTheArchiveBack();
    void aServerAddressIsKeptOnlyWithoutAPassword();

private:
    static QPushButton *button(QWidget *w, const QString &text);
    static QString iniText();
    static void waitForRuns(PreferencesDialog &d);
    static void addSongAndAlbum(qint32 date);

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedMessageService m_messages;
    ScriptedDialogService m_dialogs;
};

void PreferencesDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    setProfileDirectory(m_dir->filePath(QStringLiteral("config")));
    Profile::clearCache();
    store::Store::instance().setDataDirectory(m_dir->path());
    MessageService::setInstance(&m_messages);
    DialogService::setInstance(&m_dialogs);
    installFileOpener();
    m_messages.clear();
    m_dialogs.clear();
    initialiseGlobals();
    loadSettings();
}

void PreferencesDialogTest::cleanup()
{
    store::Store::instance().closeAll();
    MessageService::setInstance(nullptr);
    DialogService::setInstance(nullptr);
    setProfileDirectory({});
}

QPushButton *PreferencesDialogTest::button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QString PreferencesDialogTest::iniText()
{
    QFile f(profilePath(PreferencesIni));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void PreferencesDialogTest::waitForRuns(PreferencesDialog &d)
{
    QTRY_VERIFY_WITH_TIMEOUT(d.runningWindow() == nullptr, 30000);
}

void PreferencesDialogTest::addSongAndAlbum(qint32 date)
{
    store::FileUse songs(Songlore), albums(Album);
    MUS.clear();
    MUS.ID = 1;
    MUS.Title = QStringLiteral("Song");
    MUS.Album = QStringLiteral("Record");
    MUS.Artist = QStringLiteral("Ann");
    MUS.ReleaseDate = date;
    QCOMPARE(Songlore.add(), 0);
    ALB.clear();
    ALB.AlbumID = 1;
    ALB.Album = QStringLiteral("Other");
    ALB.Artist = QStringLiteral("Ann");
    ALB.ReleaseDate = date;
    QCOMPARE(Album.add(), 0);
}

void PreferencesDialogTest::okWritesTheSettingsInOrderAndTellsOfADateChangeOnce()
{
    PreferencesDialog d;
    d.dateFormat()->setCurrentText(QStringLiteral("31/10/1959"));
    d.findChild<QLineEdit *>(QStringLiteral("cdDevice"))->setText(QStringLiteral("/dev/sr1"));
    button(&d, QStringLiteral("&OK"))->click();

    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(GLO.DateFormat, QStringLiteral("d6"));
    QCOMPARE(m_messages.requests().size(), 1);
    QCOMPARE(m_messages.requests().first().caption, QStringLiteral("Information"));
    QCOMPARE(m_messages.requests().first().icon, MessageRequest::NoIcon);

    const QString ini = iniText();
    const QStringList keys{QStringLiteral("AutoAddToAlbums=1"),
                           QStringLiteral("AddMode="),
                           QStringLiteral("LabelArtistTitleOrder="),
                           QStringLiteral("GLO:Delimiter=."),
                           QStringLiteral("UDKPrompt=User Defined Key"),
                           QStringLiteral("NotesLabel=Notes"),
                           QStringLiteral("Setup=1"),
                           QStringLiteral("SU_Albums=0"),
                           QStringLiteral("SU_Songs=0"),
                           QStringLiteral("SU_Playlists=0"),
                           QStringLiteral("SU_Labels=0"),
                           QStringLiteral("Logo="),
                           QStringLiteral("CDDevice=/dev/sr1"),
                           QStringLiteral("DateFormat=d6")};
    qsizetype at = ini.indexOf(QStringLiteral("[Settings]"));
    QVERIFY(at >= 0);
    for (const QString &key : keys) {
        const qsizetype next = ini.indexOf(key, at);
        QVERIFY2(next > at, qPrintable(key + QStringLiteral(" out of order in\n") + ini));
        at = next;
    }

    // The same format again: no message.
    m_messages.clear();
    PreferencesDialog again;
    QCOMPARE(again.dateFormat()->currentText(), QStringLiteral("31/10/1959"));
    button(&again, QStringLiteral("&OK"))->click();
    QVERIFY(m_messages.requests().isEmpty());
}

void PreferencesDialogTest::controlsEditTheGlobalsAtOnce()
{
    PreferencesDialog d;
    auto *autoAdd = d.findChild<QCheckBox *>(QStringLiteral("autoAddToAlbums"));
    QVERIFY(autoAdd->isChecked());
    autoAdd->setChecked(false);
    QCOMPARE(GLO.AutoAddToAlbums, QString());
    autoAdd->setChecked(true);
    QCOMPARE(GLO.AutoAddToAlbums, QStringLiteral("1"));

    for (QRadioButton *r : d.findChildren<QRadioButton *>())
        if (r->text() == QLatin1String("Single Artist") ||
            r->text() == QLatin1String("Title - Artist"))
            r->click();
    QCOMPARE(GLO.AddMode, QStringLiteral("Single Artist"));
    QCOMPARE(GLO.LabelArtistTitleOrder, QStringLiteral("Title - Artist"));

    for (QCheckBox *c : d.findChildren<QCheckBox *>())
        if (c->text() == QLatin1String("Show Songs at Startup"))
            c->click();
    QCOMPARE(GLO.SU_Songs, quint8(1));

    auto *delimiter = d.findChild<QLineEdit *>(QStringLiteral("delimiter"));
    QCOMPARE(delimiter->maxLength(), 1);
    delimiter->selectAll();
    QTest::keyClicks(delimiter, QStringLiteral("-+"));
    QCOMPARE(GLO.Delimiter, QStringLiteral("-"));

    autoAdd->setChecked(false);
    button(&d, QStringLiteral("&OK"))->click();
    loadSettings();
    QCOMPARE(GLO.AutoAddToAlbums, QString()); // unchecked stays off after a restart
    QCOMPARE(GLO.SU_Songs, quint8(1));
    QCOMPARE(GLO.AddMode, QStringLiteral("Single Artist"));
}

void PreferencesDialogTest::cancelRestoresTheSavedSettingsOrTheirDefaults()
{
    QVERIFY(!QFile::exists(profilePath(PreferencesIni)));
    GLO.DateFormat = QStringLiteral("d2");
    PreferencesDialog d;
    GLO.UDKPrompt = QStringLiteral("edited");
    GLO.NotesLabel = QStringLiteral("edited");
    GLO.Delimiter = QStringLiteral("#");
    GLO.SU_Albums = 1;
    GLO.Logo = QStringLiteral("/tmp/logo.png");
    GLO.AutoAddToAlbums.clear();
    d.dateFormat()->setCurrentText(QStringLiteral("Year Only"));
    button(&d, QStringLiteral("Cancel"))->click();

    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(GLO.UDKPrompt, QStringLiteral("User Defined Key"));
    QCOMPARE(GLO.NotesLabel, QStringLiteral("Notes"));
    QCOMPARE(GLO.Delimiter, QStringLiteral("."));
    QCOMPARE(GLO.AutoAddToAlbums, QStringLiteral("1"));
    QCOMPARE(GLO.SU_Albums, quint8(0));
    QCOMPARE(GLO.Logo, QString());
    QCOMPARE(GLO.DateFormat, QStringLiteral("d2")); // never touched by Cancel
    QVERIFY(m_messages.requests().isEmpty());
    QVERIFY(!QFile::exists(profilePath(PreferencesIni)));
}

void PreferencesDialogTest::aPictureOfNoChoiceIsShownRawAndKept()
{
    GLO.DateFormat = QStringLiteral("d9");
    PreferencesDialog d;
    QCOMPARE(d.dateFormat()->currentText(), QStringLiteral("d9"));
    QCOMPARE(d.dateFormat()->count(), 16);
    button(&d, QStringLiteral("&OK"))->click();
    QCOMPARE(GLO.DateFormat, QStringLiteral("d9"));
    QVERIFY(m_messages.requests().isEmpty());
}

void PreferencesDialogTest::yearOnlyConvertsTheDatesOnlyWhenTheUserAgrees_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(MessageRequest::Yes);
    QTest::newRow("no") << int(MessageRequest::No);
}

void PreferencesDialogTest::yearOnlyConvertsTheDatesOnlyWhenTheUserAgrees()
{
    QFETCH(int, answer);
    const qint32 date = picture::dayNumber(QDate(1987, 5, 17));
    addSongAndAlbum(date);

    PreferencesDialog d;
    QCOMPARE(d.dateFormat()->currentText(), QStringLiteral("Windows Default"));
    d.dateFormat()->setCurrentText(QStringLiteral("Year Only"));
    m_messages.answer(MessageRequest::Ok);
    m_messages.answer(answer);
    button(&d, QStringLiteral("&OK"))->click();
    waitForRuns(d);
    QTRY_COMPARE(d.result(), int(QDialog::Accepted));

    QCOMPARE(m_messages.requests().size(), 2);
    const MessageRequest question = m_messages.requests().at(1);
    QCOMPARE(question.caption, QStringLiteral("Basic Format Changed"));
    // Day and month are lost for good: the question leans towards keeping them.
    QCOMPARE(question.defaultButton, int(MessageRequest::No));
    QCOMPARE(GLO.DateFormat, QStringLiteral("n4b"));
    QCOMPARE(Profile::readString(PreferencesIni, QStringLiteral("Settings"),
                                 QStringLiteral("DateFormat")),
             QStringLiteral("n4b"));

    const qint32 expected = answer == MessageRequest::Yes ? 1987 : date;
    store::FileUse songs(Songlore), albums(Album);
    QCOMPARE(Songlore.set(), 0);
    QCOMPARE(Songlore.next(), 0);
    QCOMPARE(MUS.ReleaseDate, expected);
    QCOMPARE(Album.set(), 0);
    QCOMPARE(Album.next(), 0);
    QCOMPARE(ALB.ReleaseDate, expected);
}

void PreferencesDialogTest::aYearOnlyConversionStoppedHalfwayLeavesTheFormat_data()
{
    QTest::addColumn<int>("stoppedRun");
    QTest::newRow("songs") << 0;
    QTest::newRow("albums") << 1;
}

void PreferencesDialogTest::aYearOnlyConversionStoppedHalfwayLeavesTheFormat()
{
    QFETCH(int, stoppedRun);
    const qint32 date = picture::dayNumber(QDate(1987, 5, 17));
    addSongAndAlbum(date);
    PreferencesDialog d;
    d.show();
    d.dateFormat()->setCurrentText(QStringLiteral("Year Only"));
    m_messages.answer(MessageRequest::Ok);
    m_messages.answer(MessageRequest::Yes);
    button(&d, QStringLiteral("&OK"))->click();
    QVERIFY(d.runningWindow() != nullptr);
    if (stoppedRun == 1) {
        // The songs run ends in one step; the albums run that follows it is the one stopped.
        d.runningWindow()->ticker().tick();
        QVERIFY(d.runningWindow() != nullptr);
        QCOMPARE(d.runningWindow()->run().subtitle(), QStringLiteral("Converting Album Dates"));
    }
    d.runningWindow()->ticker().cancel();
    waitForRuns(d);

    // Some dates may hold years now, the others not: the format stays, and so does the dialog.
    QVERIFY(d.isVisible());
    QCOMPARE(GLO.DateFormat, QStringLiteral("d17"));
    QCOMPARE(Profile::readString(PreferencesIni, QStringLiteral("Settings"),
                                 QStringLiteral("DateFormat"), QStringLiteral("none")),
             QStringLiteral("none"));
    QCOMPARE(m_messages.requests().last().caption, QStringLiteral("Basic Format Changed"));
    QVERIFY(m_messages.requests().last().text.contains(u"did not finish"));

    // OK again converts what is left and switches.
    m_messages.answer(MessageRequest::Ok);
    m_messages.answer(MessageRequest::Yes);
    button(&d, QStringLiteral("&OK"))->click();
    waitForRuns(d);
    QTRY_COMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(GLO.DateFormat, QStringLiteral("n4b"));
    store::FileUse songs(Songlore), albums(Album);
    QCOMPARE(Songlore.set(), 0);
    QCOMPARE(Songlore.next(), 0);
    QCOMPARE(MUS.ReleaseDate, 1987);
    QCOMPARE(Album.set(), 0);
    QCOMPARE(Album.next(), 0);
    QCOMPARE(ALB.ReleaseDate, 1987);
}

void PreferencesDialogTest::aSettingsFileThatCannotBeWrittenKeepsTheDialogOpen()
{
    // A folder where the settings file should be: nothing can be written there.
    QVERIFY(QDir().mkpath(profilePath(PreferencesIni)));
    PreferencesDialog d;
    d.show();
    d.dateFormat()->setCurrentText(QStringLiteral("31/10/1959"));
    button(&d, QStringLiteral("&OK"))->click();
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(GLO.DateFormat, QStringLiteral("d17"));
    QCOMPARE(m_messages.requests().size(), 1);
    QCOMPARE(m_messages.requests().front().icon, MessageRequest::Error);
    QVERIFY(m_messages.requests().front().text.contains(profilePath(PreferencesIni)));

    // Once the file can be written, OK saves and closes.
    QVERIFY(QDir(profilePath(PreferencesIni)).removeRecursively());
    m_messages.clear();
    button(&d, QStringLiteral("&OK"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(GLO.DateFormat, QStringLiteral("d6"));
    QCOMPARE(Profile::readString(PreferencesIni, QStringLiteral("Settings"),
                                 QStringLiteral("DateFormat")),
             QStringLiteral("d6"));
}

void PreferencesDialogTest::housekeepingRunsAfterYesAndTheDialogStaysOpen()
{
    addSongAndAlbum(0);
    // A song without an album name makes none.
    {
        store::FileUse songs(Songlore);
        MUS.clear();
        MUS.ID = 2;
        MUS.Title = QStringLiteral("Loose");
        QCOMPARE(Songlore.add(), 0);
    }
    BrowseAlbum albumList;
    albumList.show();
    QCOMPARE(albumList.windowTitle(), QStringLiteral("Albums - 1 entries"));
    PreferencesDialog d;
    d.show();
    QPushButton *create =
        button(&d, QStringLiteral("Create Album Database from Songlore Database"));
    QPushButton *test = button(&d, QStringLiteral("Test Album Database Link Integrity"));

    m_messages.answer(MessageRequest::No);
    create->click();
    QVERIFY(d.runningWindow() == nullptr);
    QCOMPARE(m_messages.requests().first().caption, QStringLiteral("Housekeeping"));
    QCOMPARE(m_messages.requests().first().defaultButton, int(MessageRequest::No));

    m_messages.answer(MessageRequest::Yes);
    create->click();
    QVERIFY(d.runningWindow() != nullptr);
    QCOMPARE(d.runningWindow()->windowTitle(), QStringLiteral("Progress..."));
    QStringList texts;
    for (const QLabel *label : d.runningWindow()->findChildren<QLabel *>())
        if (label->isVisibleTo(d.runningWindow()))
            texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("Processing Records")), qPrintable(texts.join(u'|')));
    waitForRuns(d);
    // The run ends with what it did and what it left, and the open list counts the new album.
    MessageRequest said = m_messages.requests().last();
    QCOMPARE(said.caption, QStringLiteral("Create Album Database Completed"));
    QVERIFY2(said.text.contains(QStringLiteral("Songs read: 2\nAlbums made: 1\n")),
             qPrintable(said.text));
    QVERIFY(said.text.contains(QStringLiteral("Songs left, no album name: 1")));
    QTRY_COMPARE(albumList.windowTitle(), QStringLiteral("Albums - 2 entries"));
    m_messages.answer(MessageRequest::Yes);
    test->click();
    waitForRuns(d);
    QVERIFY(d.isVisible());
    said = m_messages.requests().last();
    QCOMPARE(said.caption, QStringLiteral("Test Album Database Link Integrity Completed"));
    QVERIFY2(said.text.startsWith(QStringLiteral("Songs checked: 2\n")), qPrintable(said.text));
    QVERIFY(said.text.endsWith(QStringLiteral("): 1")));
    albumList.close();

    store::FileUse songs(Songlore), albums(Album);
    QCOMPARE(Album.records(), qint64(2)); // "Record" by Ann was made
    QCOMPARE(Songlore.set(), 0);
    QCOMPARE(Songlore.next(), 0);
    QCOMPARE(MUS.AlbumID, 2);
}

void PreferencesDialogTest::browseSetsTheLogoUnlessCancelled()
{
    GLO.Logo = QStringLiteral("/old/logo.bmp");
    PreferencesDialog d;
    m_dialogs.answer(QString());
    button(&d, QStringLiteral("&Browse"))->click();
    QCOMPARE(GLO.Logo, QStringLiteral("/old/logo.bmp"));
    QCOMPARE(m_dialogs.requests().first().caption, QStringLiteral("Choose a File"));
    QCOMPARE(m_dialogs.requests().first().directory, QStringLiteral("/old/logo.bmp"));
    m_dialogs.answer(QStringLiteral("/new/logo.png"));
    button(&d, QStringLiteral("&Browse"))->click();
    QCOMPARE(GLO.Logo, QStringLiteral("/new/logo.png"));
    QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("logo"))->text(),
             QStringLiteral("/new/logo.png"));
}

QTEST_MAIN(PreferencesDialogTest)

namespace {
class RecordingBrowser : public BrowserService
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};
} // namespace

void PreferencesDialogTest::theDataFolderIsShownAndOpensInTheDesktop()
{
    RecordingBrowser browser;
    BrowserService *previous = BrowserService::setInstance(&browser);
    PreferencesDialog d;
    // A picture of the General page for a person to look at; run under xvfb-run with
    // MELODEX_SCREENSHOT_DIR set.
    if (const QString dir = qEnvironmentVariable("MELODEX_SCREENSHOT_DIR"); !dir.isEmpty()) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.grab().save(dir + QStringLiteral("/preferences-general.png")));
    }
    auto *where = d.findChild<QLabel *>(QStringLiteral("dataFolder"));
    QVERIFY(where);
    QCOMPARE(where->text(), QDir::toNativeSeparators(QDir(m_dir->path()).absolutePath()));
    auto *open = d.findChild<QPushButton *>(QStringLiteral("openDataFolder"));
    QVERIFY(open);
    open->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(m_dir->path()).absolutePath())});
    BrowserService::setInstance(previous);
}

void PreferencesDialogTest::backUpCatalogueWritesTheArchiveTheUserNames()
{
    addSongAndAlbum(0);
    store::Store::instance().closeAll();
    const QString archive = m_dir->filePath(QStringLiteral("backup.tar"));
    m_dialogs.answer(QString()); // cancelled: nothing is written or said
    BackupCatalog();
    QVERIFY(!QFile::exists(archive));
    QVERIFY(m_messages.requests().isEmpty());

    m_dialogs.answer(archive);
    BackupCatalog();
    QVERIFY(QFile::exists(archive));
    QCOMPARE(m_messages.requests().size(), 1);
    QVERIFY2(m_messages.requests().front().text.startsWith(
                 QStringLiteral("The catalogue was written to %1").arg(archive)),
             qPrintable(m_messages.requests().front().text));

    m_dialogs.answer(m_dir->filePath(QStringLiteral("no/such/folder/backup.tar")));
    BackupCatalog();
    QCOMPARE(m_messages.requests().size(), 2);
    QCOMPARE(m_messages.requests().back().icon, MessageRequest::Error);
}

void PreferencesDialogTest::restoreCatalogueAsksFirstAndPutsTheArchiveBack()
{
    addSongAndAlbum(0);
    store::Store::instance().closeAll();
    const QString archive = m_dir->filePath(QStringLiteral("backup.tar"));
    m_dialogs.answer(archive);
    BackupCatalog();
    QVERIFY(QFile::exists(archive));
    // Changed after the backup: the song goes.
    auto songCount = [] {
        store::FileUse songs(Songlore);
        return Songlore.records();
    };
    {
        store::FileUse songs(Songlore);
        MUS.clear();
        MUS.ID = 1;
        QCOMPARE(Songlore.get(SongloreRecord::KeyID), 0);
        QCOMPARE(Songlore.deleteRecord(), 0);
    }
    QCOMPARE(songCount(), 0);
    store::Store::instance().closeAll();
    m_messages.clear();

    // Asked, and answered No (the default): nothing changes.
    m_dialogs.answer(archive);
    RestoreCatalog();
    QCOMPARE(m_messages.requests().size(), 1);
    QCOMPARE(m_messages.requests().front().defaultButton, int(MessageRequest::No));
    QCOMPARE(songCount(), 0);
    store::Store::instance().closeAll();

    m_messages.clear();
    m_dialogs.answer(archive);
    m_messages.answer(MessageRequest::Yes);
    RestoreCatalog();
    QCOMPARE(m_messages.requests().size(), 2);
    QVERIFY2(m_messages.requests().back().text.startsWith(
                 QStringLiteral("The catalogue was restored from")),
             qPrintable(m_messages.requests().back().text));
    QCOMPARE(songCount(), 1);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("melodex-before-restore-*.tar")}).size(),
             1);
    store::Store::instance().closeAll();

    // A file that is no archive of a catalogue changes nothing and says why.
    const QString foreign = m_dir->filePath(QStringLiteral("foreign.tar"));
    {
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an archive");
    }
    m_messages.clear();
    m_dialogs.answer(foreign);
    m_messages.answer(MessageRequest::Yes);
    RestoreCatalog();
    QCOMPARE(m_messages.requests().size(), 2);
    QCOMPARE(m_messages.requests().back().icon, MessageRequest::Error);
    QCOMPARE(songCount(), 1);
}

void PreferencesDialogTest::aServerAddressIsKeptOnlyWithoutAPassword()
{
    PreferencesDialog d;
    d.show();
    auto *address = d.findChild<QLineEdit *>(QStringLiteral("database"));
    QVERIFY(address);
    QVERIFY(address->text().isEmpty());

    // An address with a password is refused and nothing is written.
    address->setText(QStringLiteral("postgresql://station:secret@db.example/melodex"));
    button(&d, QStringLiteral("&OK"))->click();
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(m_messages.requests().size(), 1);
    QVERIFY(m_messages.requests().front().text.contains(QStringLiteral("~/.pgpass")));
    QVERIFY(!iniText().contains(QStringLiteral("secret")));

    // The connection test answers through the message service; this build has no server engine.
    m_messages.clear();
    address->setText(QStringLiteral("postgresql://db.example/melodex?sslmode=require"));
    button(&d, QStringLiteral("&Test Connection"))->click();
    QCOMPARE(m_messages.requests().size(), 1);
    QCOMPARE(m_messages.requests().front().icon, MessageRequest::Warning);
    QVERIFY(m_messages.requests().front().text.contains(QStringLiteral("PostgreSQL")));

    // Without the password it is kept, and the change is said to need a new start.
    m_messages.clear();
    button(&d, QStringLiteral("&OK"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(
        Profile::readString(PreferencesIni, QStringLiteral("Settings"), QStringLiteral("Database")),
        QStringLiteral("postgresql://db.example/melodex?sslmode=require"));
    QCOMPARE(m_messages.requests().size(), 1);
    QVERIFY(m_messages.requests().front().text.contains(QStringLiteral("starts again")));
}

#include "tst_preferencesdialog.moc"
