// The PostgreSQL engine against a real server: records, keys in the SQLite engine's order on the
// real sample songs, record versions and lock waits between two stations, a lost connection.
#include "data/records.h"
#include "pgserver.h"
#include "platform/pgstore/pgcatalog.h"
#include "platform/pgstore/pgfile.h"
#include "platform/store/errors.h"
#include "platform/store/store.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace melodex;
using namespace melodex::pgstore;

namespace {

QString why()
{
    const store::ErrorState &e = store::lastError();
    return QStringLiteral("%1 %2 %3").arg(e.code).arg(e.text, e.driverText);
}

// Each test works in a schema of its own.
QString schemaFor()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("t_%1").arg(QString::fromLatin1(info->name()).toLower());
}

// One station: its own connection and its own songs buffer.
struct Station
{
    Catalog catalog;
    SongloreRecord song;
    File songs{catalog, song};

    int connect()
    {
        const int rc = catalog.open(test::ThrowawayServer::shared().uri(schemaFor()));
        if (rc != 0)
            return rc;
        int code = songs.open();
        if (code == store::NoFileErr && (code = songs.create()) == 0)
            code = songs.open();
        return code;
    }
    int addSong(const QString &artist, const QString &title, qint32 id)
    {
        song.clear();
        song.Artist = artist;
        song.Title = title;
        song.ID = id;
        return songs.add();
    }
};

// The sample songs as records: artist, title, album, media, file number, track number,
// composer and style, numbered in file order.
std::vector<std::vector<store::Value>> sampleSongs()
{
    QFile f(test::sampleDataFile(QStringLiteral("chinook_songs.csv")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> header = f.readLine().trimmed().split(',');
    std::vector<std::vector<store::Value>> out;
    SongloreRecord r;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().chopped(1);
        QStringList fields;
        QByteArray field;
        bool quoted = false;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            const char c = i < line.size() ? line[i] : ',';
            if (quoted) {
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields << QString::fromUtf8(field);
                field.clear();
            } else {
                field += c;
            }
        }
        r.clear();
        for (qsizetype i = 0; i < header.size() && i < fields.size(); ++i) {
            const QString name = QString::fromLatin1(header[i]);
            if (!name.startsWith(QStringLiteral("MUS:")) || name == QStringLiteral("MUS:Time") ||
                name == QStringLiteral("MUS:ReleaseDate"))
                continue;
            const int idx = r.layout().fieldIndex(name);
            if (idx >= 0)
                r.setValue(idx, r.layout().fields[size_t(idx)].isText()
                                    ? store::Value(fields[i])
                                    : store::Value(fields[i].toLongLong()));
        }
        r.ID = qint32(out.size() + 1);
        r.UserDefinedKeyField = r.Composer.left(30);
        out.push_back(r.values());
    }
    return out;
}

} // namespace

class PgStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_POSTGRESQL();
        // A schema left by an earlier run of the same test goes first.
        Catalog admin;
        ASSERT_EQ(admin.open(test::ThrowawayServer::shared().uri(QStringLiteral("admin"))), 0)
            << why().toStdString();
        ASSERT_EQ(
            admin.execText(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(schemaFor())),
            0);
    }
};

TEST_F(PgStore, RecordsAreAddedReadChangedAndDeleted)
{
    Station s;
    ASSERT_EQ(s.connect(), 0) << why().toStdString();
    ASSERT_EQ(s.addSong(QStringLiteral("Björk  "), QStringLiteral("Jóga"), 1), 0);
    ASSERT_EQ(s.addSong(QStringLiteral("ABBA"), QStringLiteral("SOS"), 2), 0);
    EXPECT_EQ(s.songs.records(), 2);

    // Trailing blanks never count and letters compare without case or accents first.
    s.song.clear();
    s.song.Artist = QStringLiteral("BJORK");
    s.song.Title = QStringLiteral("JOGA");
    EXPECT_EQ(s.songs.get(SongloreRecord::SongsByArtist), store::RecordNotFoundErr);
    s.song.Artist = QStringLiteral("BJÖRK ");
    s.song.Title = QStringLiteral("JÓGA");
    ASSERT_EQ(s.songs.get(SongloreRecord::SongsByArtist), 0) << why().toStdString();
    EXPECT_EQ(s.song.Artist, QStringLiteral("Björk"));
    EXPECT_EQ(s.song.ID, 1);

    s.song.Title = QStringLiteral("Hyperballad");
    ASSERT_EQ(s.songs.put(), 0) << why().toStdString();
    const store::Position pos = s.songs.position();
    EXPECT_EQ(pos.version, 2);
    s.song.clear();
    ASSERT_EQ(s.songs.reget(pos), 0);
    EXPECT_EQ(s.song.Title, QStringLiteral("Hyperballad"));

    // A unique key refuses a duplicate, and the count stays right.
    EXPECT_EQ(s.addSong(QStringLiteral("Other"), QStringLiteral("Other"), 2), store::DupKeyErr);
    EXPECT_EQ(s.songs.records(), 2);

    ASSERT_EQ(s.songs.reget(pos), 0);
    ASSERT_EQ(s.songs.deleteRecord(), 0);
    EXPECT_EQ(s.songs.records(), 1);
    EXPECT_EQ(s.songs.reget(pos), store::RecordNotFoundErr);

    // A station opening the catalogue later finds the file and its layout.
    Station later;
    ASSERT_EQ(later.connect(), 0) << why().toStdString();
    EXPECT_EQ(later.songs.records(), 1);
}

TEST_F(PgStore, KeysOrderTheSampleSongsAsTheSqliteEngineDoes)
{
    const auto songs = sampleSongs();
    ASSERT_EQ(songs.size(), 3503u);

    // The SQLite engine, in a scratch data directory.
    QTemporaryDir dir;
    store::Store::instance().setDataDirectory(dir.path());
    ASSERT_EQ(Songlore.create(), 0);
    ASSERT_EQ(Songlore.open(), 0);
    ASSERT_EQ(store::Store::instance().stream(), 0);
    for (const auto &values : songs) {
        MUS.setValues(values);
        ASSERT_EQ(Songlore.add(), 0) << why().toStdString();
    }
    ASSERT_EQ(store::Store::instance().flush(), 0);

    Station s;
    ASSERT_EQ(s.connect(), 0) << why().toStdString();
    ASSERT_EQ(s.catalog.begin(), 0);
    for (const auto &values : songs) {
        s.song.setValues(values);
        ASSERT_EQ(s.songs.add(), 0) << why().toStdString();
    }
    ASSERT_EQ(s.catalog.commit(), 0);
    EXPECT_EQ(s.songs.records(), qint64(songs.size()));

    // Every key, both ways: the same records in the same order, every field alike.
    for (size_t key = 0; key < MUS.layout().keys.size(); ++key) {
        for (const bool forward : {true, false}) {
            std::vector<std::vector<store::Value>> fromSqlite, fromServer;
            Songlore.set(int(key));
            while ((forward ? Songlore.next() : Songlore.previous()) == 0)
                fromSqlite.push_back(MUS.values());
            s.songs.set(int(key));
            while ((forward ? s.songs.next() : s.songs.previous()) == 0)
                fromServer.push_back(s.song.values());
            ASSERT_EQ(store::errorCode(), store::NoRecErr) << why().toStdString();
            ASSERT_EQ(fromServer.size(), fromSqlite.size())
                << MUS.layout().keys[key].name.toStdString();
            for (size_t i = 0; i < fromSqlite.size(); ++i)
                ASSERT_EQ(fromServer[i], fromSqlite[i])
                    << MUS.layout().keys[key].name.toStdString()
                    << (forward ? " forward" : " backward") << " at " << i;
        }
    }

    // Positioning by a value lands on the same record on both engines.
    for (const QString &artist : {QStringLiteral("ac/dc"), QStringLiteral("Antônio Carlos Jobim"),
                                  QStringLiteral("antonio carlos"), QStringLiteral("zz")}) {
        for (const bool forward : {true, false}) {
            MUS.clear();
            MUS.Artist = artist;
            Songlore.setFromBuffer(SongloreRecord::SongsByArtist);
            const int a = forward ? Songlore.next() : Songlore.previous();
            s.song.clear();
            s.song.Artist = artist;
            s.songs.setFromBuffer(SongloreRecord::SongsByArtist);
            const int b = forward ? s.songs.next() : s.songs.previous();
            EXPECT_EQ(a, b) << artist.toStdString();
            if (a == 0 && b == 0) {
                EXPECT_EQ(s.song.ID, MUS.ID) << artist.toStdString();
            }
        }
    }
    store::Store::instance().closeAll();
}

TEST_F(PgStore, AChangeByAnotherStationIsNeverOverwritten)
{
    Station a, b;
    ASSERT_EQ(a.connect(), 0) << why().toStdString();
    ASSERT_EQ(b.connect(), 0) << why().toStdString();
    ASSERT_EQ(a.addSong(QStringLiteral("Nina Simone"), QStringLiteral("Sinnerman"), 7), 0);
    EXPECT_EQ(b.songs.records(), 1);

    b.song.clear();
    b.song.ID = 7;
    ASSERT_EQ(b.songs.get(SongloreRecord::KeyID), 0);

    // The first station changes the record; the second one's copy is now old.
    a.song.Title = QStringLiteral("Feeling Good");
    ASSERT_EQ(a.songs.put(), 0);
    b.song.Album = QStringLiteral("Pastel Blues");
    EXPECT_EQ(b.songs.put(), store::RecordChangedErr);

    // Read again, the second station's change goes through, and then the first one's copy is old.
    ASSERT_EQ(b.songs.reget(b.songs.position()), 0);
    EXPECT_EQ(b.song.Title, QStringLiteral("Feeling Good"));
    b.song.Album = QStringLiteral("Pastel Blues");
    ASSERT_EQ(b.songs.put(), 0);
    a.song.Title = QStringLiteral("Ne me quitte pas");
    EXPECT_EQ(a.songs.put(), store::RecordChangedErr);

    // A record deleted by one station cannot be written by the other.
    ASSERT_EQ(b.songs.deleteRecord(), 0);
    ASSERT_EQ(a.songs.reget(a.songs.position()), store::RecordNotFoundErr);
    EXPECT_EQ(a.songs.records(), 0);
}

TEST_F(PgStore, AWriterWaitsTwoSecondsForAnotherStationsTransaction)
{
    Station a, b;
    ASSERT_EQ(a.connect(), 0) << why().toStdString();
    ASSERT_EQ(b.connect(), 0) << why().toStdString();
    ASSERT_EQ(a.addSong(QStringLiteral("Miles Davis"), QStringLiteral("So What"), 1), 0);
    b.song.ID = 1;
    ASSERT_EQ(b.songs.get(SongloreRecord::KeyID), 0);

    ASSERT_EQ(a.catalog.begin(), 0);
    a.song.Title = QStringLiteral("Blue in Green");
    ASSERT_EQ(a.songs.put(), 0);

    // The other station's write waits for the row, gives up with "locked", and writes nothing.
    b.song.Title = QStringLiteral("Freddie Freeloader");
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(b.songs.put(), store::IsLockedErr);
    EXPECT_GE(waited.elapsed(), 1900);

    // Browsing is never blocked by the open transaction: it sees the last committed state.
    b.songs.set(SongloreRecord::SongsByTitle);
    ASSERT_EQ(b.songs.next(), 0);
    EXPECT_EQ(b.song.Title, QStringLiteral("So What"));

    // A failed statement inside a transaction undoes only itself.
    EXPECT_EQ(a.addSong(QStringLiteral("Dup"), QStringLiteral("Dup"), 1), store::DupKeyErr);
    ASSERT_EQ(a.addSong(QStringLiteral("John Coltrane"), QStringLiteral("Naima"), 2), 0);
    ASSERT_EQ(a.catalog.commit(), 0) << why().toStdString();
    EXPECT_EQ(b.songs.records(), 2);

    // After the commit the waiting station's copy is old: it is refused, re-read and written.
    b.song.ID = 1;
    ASSERT_EQ(b.songs.get(SongloreRecord::KeyID), 0);
    EXPECT_EQ(b.song.Title, QStringLiteral("Blue in Green"));
    b.song.Title = QStringLiteral("Freddie Freeloader");
    EXPECT_EQ(b.songs.put(), 0);
}

TEST_F(PgStore, ALostConnectionKeepsNothingHalfWrittenAndReconnects)
{
    Station s;
    ASSERT_EQ(s.connect(), 0) << why().toStdString();
    ASSERT_EQ(s.addSong(QStringLiteral("Kept"), QStringLiteral("Committed"), 1), 0);

    ASSERT_EQ(s.catalog.begin(), 0);
    ASSERT_EQ(s.addSong(QStringLiteral("Lost"), QStringLiteral("Uncommitted"), 2), 0);
    ASSERT_TRUE(test::ThrowawayServer::shared().restart());

    // One clear message; the next operation connects again and finds only what was committed.
    EXPECT_EQ(s.catalog.commit(), store::FileSystemErr);
    EXPECT_TRUE(store::lastError().driverText.contains(QStringLiteral("connection to the catalogue "
                                                                      "server was lost")))
        << why().toStdString();
    EXPECT_FALSE(s.catalog.inTransaction());
    EXPECT_EQ(s.songs.records(), 1) << why().toStdString();
    s.song.ID = 2;
    EXPECT_EQ(s.songs.get(SongloreRecord::KeyID), store::RecordNotFoundErr);
    ASSERT_EQ(s.addSong(QStringLiteral("After"), QStringLiteral("Reconnect"), 2), 0);
    EXPECT_EQ(s.songs.records(), 2);

    // A change whose transaction the restart ended is never reported as committed, even when
    // the caller goes on to commit after the failed write.
    ASSERT_EQ(s.catalog.begin(), 0);
    ASSERT_EQ(s.addSong(QStringLiteral("Lost"), QStringLiteral("Also uncommitted"), 3), 0);
    ASSERT_TRUE(test::ThrowawayServer::shared().restart());
    EXPECT_EQ(s.addSong(QStringLiteral("Lost"), QStringLiteral("Failed"), 4), store::FileSystemErr);
    EXPECT_EQ(s.catalog.commit(), store::FileSystemErr);
    EXPECT_TRUE(store::lastError().driverText.contains(QStringLiteral("nothing of it was kept")))
        << why().toStdString();
    EXPECT_EQ(s.catalog.commit(), 0);
    EXPECT_EQ(s.songs.records(), 2);

    // Reading outside a transaction just goes on after a restart: the read is made again.
    ASSERT_TRUE(test::ThrowawayServer::shared().restart());
    s.songs.set(SongloreRecord::KeyID);
    ASSERT_EQ(s.songs.next(), 0) << why().toStdString();
    EXPECT_EQ(s.song.Title, QStringLiteral("Committed"));
    EXPECT_EQ(s.songs.records(), 2);
}

TEST_F(PgStore, BadAddressesAndNewerCataloguesGetAClearMessage)
{
    Catalog c;
    EXPECT_EQ(c.open(QStringLiteral("postgresql://host/db?nosuchoption=1")), store::FileSystemErr);
    EXPECT_TRUE(store::lastError().driverText.contains(QStringLiteral("address is not valid")))
        << why().toStdString();
    EXPECT_EQ(c.open(test::ThrowawayServer::shared().uri(schemaFor()) +
                     QStringLiteral("&dbname=nosuchdatabase")),
              store::FileSystemErr);
    EXPECT_TRUE(store::lastError().driverText.contains(QStringLiteral("cannot be reached")))
        << why().toStdString();

    Station s;
    ASSERT_EQ(s.connect(), 0) << why().toStdString();
    ASSERT_EQ(s.catalog.execText(
                  QStringLiteral("UPDATE \"%1\".files SET schema_version = 99").arg(schemaFor())),
              0);
    s.songs.close();
    EXPECT_EQ(s.songs.open(), store::BadRecDeclErr);
    EXPECT_TRUE(store::lastError().text.contains(QStringLiteral("newer version of Melodex")));
}

TEST_F(PgStore, BuildMendsSortKeysAnotherToolLeftBehind)
{
    Station s;
    ASSERT_EQ(s.connect(), 0) << why().toStdString();
    ASSERT_EQ(s.addSong(QStringLiteral("Beta"), QStringLiteral("One"), 1), 0);
    ASSERT_EQ(s.addSong(QStringLiteral("Alpha"), QStringLiteral("Two"), 2), 0);
    ASSERT_EQ(s.addSong(QStringLiteral("Gamma"), QStringLiteral("Three"), 3), 0);
    // A tool that knows nothing of sort keys changes a text.
    ASSERT_EQ(
        s.catalog.execText(QStringLiteral("UPDATE %1 SET \"Artist\" = 'Zeta' WHERE \"ID\" = 2")
                               .arg(s.songs.tableName())),
        0);
    std::vector<qint64> stale;
    ASSERT_EQ(s.songs.findStaleSortKeys(stale), 0);
    EXPECT_EQ(stale, std::vector<qint64>{2});

    ASSERT_EQ(s.songs.build(), 0) << why().toStdString();
    ASSERT_EQ(s.songs.findStaleSortKeys(stale), 0);
    EXPECT_TRUE(stale.empty());
    QStringList artists;
    s.songs.set(SongloreRecord::SongsByArtist);
    while (s.songs.next() == 0)
        artists << s.song.Artist;
    EXPECT_EQ(artists, (QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                    QStringLiteral("Zeta")}));
}

TEST_F(PgStore, ATestOfTheConnectionSaysWhatItFoundAndMakesNothing)
{
    const QString uri = test::ThrowawayServer::shared().uri(schemaFor());
    ConnectionCheck check = checkConnection(uri);
    EXPECT_TRUE(check.ok) << check.message.toStdString();
    EXPECT_TRUE(check.message.contains(QStringLiteral("will be made")))
        << check.message.toStdString();
    Catalog c;
    ASSERT_EQ(c.connectOnly(uri), 0);
    Result r;
    ASSERT_EQ(c.exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"),
                     {{schemaFor().toUtf8()}}, &r),
              0);
    EXPECT_EQ(PQntuples(r.get()), 0);

    Station s;
    ASSERT_EQ(s.connect(), 0) << why().toStdString();
    check = checkConnection(uri);
    EXPECT_TRUE(check.ok);
    EXPECT_TRUE(check.message.contains(QStringLiteral("is there"))) << check.message.toStdString();

    // A password in the address is refused before anything is tried.
    EXPECT_TRUE(uriHasPassword(QStringLiteral("postgresql://me:secret@host/db")));
    EXPECT_TRUE(uriHasPassword(QStringLiteral("host=h password=secret")));
    EXPECT_FALSE(uriHasPassword(uri));
    check = checkConnection(QStringLiteral("postgresql://me:secret@host/db"));
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.message.contains(QStringLiteral(".pgpass")));
    check = checkConnection(uri + QStringLiteral("&dbname=nosuchdatabase"));
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.message.contains(QStringLiteral("nosuchdatabase")))
        << check.message.toStdString();
}
