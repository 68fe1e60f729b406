// The station's records in a PostgreSQL server of the test's own: each unit
// once in the database through outages and restarts, identical to the
// journal; refusals told in one line while the units go on; the report the
// same from the database and from the journal, and the views counting alike.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "tests/cli/GimbalctlRun.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using Faults = GimbalSimulator::Faults;
using Bytes = std::vector<uint8_t>;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The records a journal or a query holds (a journal's header is not one).
std::vector<nlohmann::json> parsedLines(const std::string& text) {
    std::vector<nlohmann::json> all;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json record = nlohmann::json::parse(line);
        if (!record.contains("journal")) all.push_back(std::move(record));
    }
    return all;
}

nlohmann::json firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return nlohmann::json::parse(line, nullptr, false);
}

class Records : public ::testing::Test {
protected:
    TempDir dir;
    PostgresServer server;
    const std::string ports = dir.path() + "/by-id";
    const std::string journal = dir.path() + "/units.jsonl";
    const std::string file =
        dir.write("gimbal-2.010.plov", singleImageFile(imageBytes(100, 3), 0, 0));
    std::vector<pid_t> stations;

    void SetUp() override {
        setenv("TMPDIR", dir.path().c_str(), 1);
        mkdir(ports.c_str(), 0755);
        ASSERT_TRUE(server.ok()) << slurp(server.folder() + "/initdb.log");
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        for (pid_t pid : stations) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    Started station(const std::string& db, const std::string& id = "line-1") {
        Started started = start(dir, {"station", "--ports-from", ports, "--log", journal,
                                      "--station-id", id, "--db", db, file});
        stations.push_back(started.pid);
        return started;
    }
    // Unplugged and plugged in again: upgraded again.
    void plug(const GimbalSimulator& gimbal, const std::string& name) const {
        unlink((ports + "/" + name).c_str());
        ASSERT_EQ(symlink(gimbal.slavePath().c_str(), (ports + "/" + name).c_str()), 0);
    }
    std::vector<nlohmann::json> journalRecords() const { return parsedLines(slurp(journal)); }
    std::vector<nlohmann::json> databaseRecords() const {
        return parsedLines(server.sql("SELECT record FROM units ORDER BY time, sequence"));
    }
    bool waitForUnits(std::size_t inJournal, std::size_t inDatabase) const {
        return waitFor([&] { return journalRecords().size() >= inJournal; }, 20000ms, 50ms) &&
               (inDatabase == 0 ||
                waitFor([&] { return databaseRecords().size() >= inDatabase; }, 40000ms, 100ms));
    }
};

}  // namespace

TEST_F(Records, EachUnitReachesTheDatabaseOnceThroughOutagesAndRestarts) {
    GimbalSimulator gimbals[4];
    gimbals[3].setFaults(Faults{.upgradeAnswer = GimbalSimulator::UpgradeAnswer::kRefuse1});
    const std::string uri = "postgresql://gimbal:secret@/postgres?host=" + server.folder();
    Started run = station(uri);
    for (int k = 0; k < 4; ++k) plug(gimbals[k], "g" + std::to_string(k));
    ASSERT_TRUE(waitForUnits(4, 4)) << slurp(run.err);
    EXPECT_EQ(databaseRecords(), journalRecords());

    // Down while two more units finish: they wait, and are sent when it is back.
    ASSERT_TRUE(server.stop());
    plug(gimbals[0], "g0");
    plug(gimbals[1], "g1");
    ASSERT_TRUE(waitFor([&] { return contains(slurp(run.err), "records waiting: "); }, 20000ms));
    ASSERT_TRUE(waitForUnits(6, 0));
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitForUnits(6, 6)) << slurp(run.err);
    EXPECT_EQ(databaseRecords(), journalRecords());

    // Down again, and the station restarted meanwhile.
    ASSERT_TRUE(server.stop());
    plug(gimbals[0], "g0");
    plug(gimbals[1], "g1");
    ASSERT_TRUE(waitForUnits(8, 0));
    kill(run.pid, SIGTERM);
    const Result first = run.finish();
    EXPECT_EQ(first.status, 4) << "gimbal 3's refusal";
    EXPECT_EQ(occurrences(first.err, "records waiting: "), 2 + 1 + 1)
        << first.err << "each outage told once, each end of one, and the records left at the stop";
    EXPECT_TRUE(contains(first.err, "records waiting: 2; the station's next start sends them"))
        << first.err;
    for (int k = 0; k < 4; ++k) unlink((ports + "/g" + std::to_string(k)).c_str());
    Started again = station(uri);
    ASSERT_TRUE(waitFor([&] { return contains(slurp(again.err), "records waiting: 2 ("); }))
        << slurp(again.err);
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitForUnits(8, 8)) << slurp(again.err);
    kill(again.pid, SIGTERM);
    const Result second = again.finish();
    const std::vector<nlohmann::json> records = databaseRecords();
    EXPECT_EQ(records, journalRecords());
    for (std::size_t k = 0; k < records.size(); ++k) EXPECT_EQ(records[k]["sequence"], k + 1);
    for (const std::string& shown : {first.out, first.err, second.out, second.err, slurp(journal)})
        EXPECT_FALSE(contains(shown, "secret")) << shown;

    // The report is the same from the database and from the journal, and the views agree.
    for (const char* form : {"--json", "--since=today"}) {
        const Result fromDatabase = gimbalctl(dir, {"records", form, "--db", server.conninfo()});
        const Result fromJournal = gimbalctl(dir, {"records", form, "--log", journal});
        EXPECT_EQ(fromDatabase.status, 0) << fromDatabase.err;
        EXPECT_EQ(fromDatabase.out, fromJournal.out);
    }
    const nlohmann::json report = nlohmann::json::parse(
        gimbalctl(dir, {"records", "--json", "--firmware", "2.010", "--log", journal}).out);
    EXPECT_EQ(report["units"], 8);
    EXPECT_EQ(report["verified"], 7);
    EXPECT_EQ(report["failed"], 1);
    EXPECT_EQ(report["yield_percent"], 87.5);
    EXPECT_EQ(report["by_slot"][0]["slot"], "g3");  // the unit's slot, its name in the folder
    EXPECT_EQ(report["latest_failures"][0]["status_word"], "gimbal failed");
    EXPECT_EQ(server.sql("SELECT sum(units), sum(verified), sum(failed), max(yield_percent) "
                         "FROM unit_yield_by_day WHERE day = current_date"),
              "8|7|1|87.5\n");
    EXPECT_EQ(server.sql("SELECT slot, units, failed FROM unit_failures_by_slot LIMIT 1"),
              "g3|1|1\n");
}

TEST_F(Records, EachRoleDoesItsOwnWorkAndARefusalIsOneLineWhileUnitsGoOn) {
    // The schema as a database administrator applies it, then the roles as FACTORY.md makes them.
    ASSERT_EQ(server.sql(slurp(SOURCE_DIR "/station/units-schema.sql")), "");
    const std::string readme = slurp(SOURCE_DIR "/docs/FACTORY.md");
    const std::size_t roles = readme.find("```sql\n");
    ASSERT_NE(roles, std::string::npos);
    ASSERT_EQ(server.sql(readme.substr(roles + 7, readme.find("```", roles + 7) - roles - 7)), "");
    ASSERT_EQ(server.sql("CREATE ROLE reader LOGIN"), "");

    // The station's role may insert, and read nothing; the report's may read.
    GimbalSimulator gimbal;
    plug(gimbal, "a");
    Started allowed = station(server.conninfo("gimbal_station") + " password=hush");
    ASSERT_TRUE(waitForUnits(1, 1)) << slurp(allowed.err);
    kill(allowed.pid, SIGTERM);
    EXPECT_EQ(allowed.finish().status, 0);
    const Result stationReads =
        gimbalctl(dir, {"records", "--db", server.conninfo("gimbal_station")});
    EXPECT_EQ(stationReads.status, 2);
    EXPECT_TRUE(contains(stationReads.err, "permission denied for table units"))
        << stationReads.err;
    const Result reportReads =
        gimbalctl(dir, {"records", "--db", server.conninfo("gimbal_report")});
    EXPECT_TRUE(contains(reportReads.out, ": units 1, verified 1, failed 0, yield 100.0%\n"))
        << reportReads.out << reportReads.err;

    // A role that may not insert: one line, and the units go on into the journal.
    unlink((ports + "/a").c_str());
    Started refused = station(server.conninfo("reader"));
    plug(gimbal, "a");
    ASSERT_TRUE(waitForUnits(2, 1));
    std::this_thread::sleep_for(1500ms);  // tried again meanwhile
    kill(refused.pid, SIGTERM);
    const Result told = refused.finish();
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(occurrences(told.err, "the role reader may not insert into units"), 1u) << told.err;
    EXPECT_EQ(journalRecords().back()["sequence"], 2);

    // Bad input at start: a connection string libpq cannot read, a database of
    // another schema; one line each, the password in neither.
    const Result malformed =
        gimbalctl(dir, {"station", "--ports-from", ports, "--db", "password=hush host", file});
    EXPECT_EQ(malformed.status, 2);
    EXPECT_EQ(malformed.err,
              "gimbalctl: --db: the connection string cannot be read: missing \"=\" after \"…\" "
              "in connection info string\n");
    server.sql(
        "CREATE OR REPLACE FUNCTION units_schema_version() RETURNS integer "
        "LANGUAGE sql IMMUTABLE AS 'SELECT 3'");
    const Result otherSchema = gimbalctl(dir, {"station", "--ports-from", ports, "--db",
                                               server.conninfo() + " password=hush", file});
    EXPECT_EQ(otherSchema.status, 2);
    EXPECT_EQ(occurrences(otherSchema.err, "\n"), 1u) << otherSchema.err;
    EXPECT_TRUE(contains(otherSchema.err,
                         "units schema is version 3; this gimbalctl writes "
                         "version 2"))
        << otherSchema.err;
    EXPECT_FALSE(contains(malformed.err + otherSchema.err + otherSchema.out, "hush"));
}

TEST_F(Records, NoUnitIsTakenForAnotherWhateverHappensToItsJournal) {
    GimbalSimulator gimbals[3];
    Started run = station(server.conninfo());
    plug(gimbals[0], "a");
    ASSERT_TRUE(waitForUnits(1, 1)) << slurp(run.err);
    const nlohmann::json first = firstLine(journal);

    // Two stations on one journal: the second refuses at start, naming the first.
    const Result second =
        gimbalctl(dir, {"station", "--ports-from", ports, "--log", journal, file});
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "gimbalctl: " + journal + ": another station keeps this journal: " +
                              "gimbalctl (pid " + std::to_string(run.pid) + ")\n");

    // Renamed while the station runs: the next unit goes to a new journal at
    // the path, which follows the old one; both units reach the database.
    ASSERT_EQ(std::rename(journal.c_str(), (journal + ".1").c_str()), 0);
    plug(gimbals[1], "b");
    ASSERT_TRUE(waitFor([&] { return server.sql("SELECT count(*) FROM units") == "2\n"; }, 20000ms))
        << slurp(run.err);
    EXPECT_EQ(firstLine(journal)["follows"], first["journal"]);
    EXPECT_EQ(server.sql("SELECT count(DISTINCT journal) FROM units"), "2\n");
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.finish().status, 0);

    // Moved away between two runs: the new journal numbers from 1 again, and
    // its unit is a unit of its own.
    ASSERT_EQ(std::rename(journal.c_str(), (journal + ".2").c_str()), 0);
    unlink((ports + "/a").c_str());
    unlink((ports + "/b").c_str());
    Started again = station(server.conninfo());
    plug(gimbals[2], "c");
    ASSERT_TRUE(waitFor([&] { return server.sql("SELECT count(*) FROM units") == "3\n"; }, 20000ms))
        << slurp(again.err);
    EXPECT_EQ(journalRecords().front()["sequence"], 1);
    kill(again.pid, SIGTERM);
    EXPECT_EQ(again.finish().status, 0);

    // A journal copied to another PC (a cloned disk) that records another unit
    // under a key the database holds: said once, kept apart, the first kept.
    std::string clone = slurp(journal);
    clone.replace(clone.find("\"slot\":\"c\""), 10, "\"slot\":\"d\"");
    const std::string copy = dir.write("clone.jsonl", Bytes(clone.begin(), clone.end()));
    const std::string none = dir.path() + "/none";
    mkdir(none.c_str(), 0755);
    for (int run = 0; run < 2; ++run) {
        unlink((copy + ".sent").c_str());
        Started cloned = start(dir, {"station", "--ports-from", none, "--log", copy, "--station-id",
                                     "line-1", "--db", server.conninfo(), file});
        stations.push_back(cloned.pid);
        ASSERT_TRUE(waitFor([&] { return slurp(copy + ".sent").size() > 2; }, 20000ms));
        kill(cloned.pid, SIGTERM);
        const Result told = cloned.finish();
        EXPECT_EQ(occurrences(told.err, "differ from the ones the database holds"),
                  run == 0 ? 1u : 0u)
            << told.err;
    }
    EXPECT_EQ(server.sql("SELECT record->>'slot' FROM unit_conflicts"), "d\n");
    EXPECT_EQ(server.sql("SELECT string_agg(slot, ',' ORDER BY slot) FROM units"), "a,b,c\n");

    // A pipe for a journal cannot be followed: refused at start, in one line.
    Started piped = start(
        dir,
        {"station", "--ports-from", ports, "--log", "/dev/stdout", "--db", server.conninfo(), file},
        true);
    const Result refused = piped.finish();
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(occurrences(refused.err, "\n"), 1u) << refused.err;
    EXPECT_TRUE(contains(refused.err, "/dev/stdout is not a regular file")) << refused.err;
    const Result folder = gimbalctl(dir, {"station", "--ports-from", ports, "--log", none, file});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err,
              "gimbalctl: " + none + ": a folder, not a journal (give --log a file's path)\n");
}

TEST_F(Records, AStopEndsWithinTenSecondsWhileTheTableIsLockedAndItsRecordIsSentNextTime) {
    ASSERT_EQ(server.sql(slurp(SOURCE_DIR "/station/units-schema.sql")), "");
    // Another session holds the table (as VACUUM FULL or ALTER TABLE would).
    const std::string locker =
        "\"" POSTGRES_BIN "/psql\" -X -q \"" + server.conninfo() +
        "\" -c 'BEGIN; LOCK TABLE units; SELECT pg_sleep(60);' >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(locker.c_str()), 0);
    ASSERT_TRUE(waitFor(
        [&] {
            return server.sql(
                       "SELECT count(*) FROM pg_locks WHERE mode = 'AccessExclusiveLock' "
                       "AND relation = 'units'::regclass") == "1\n";
        },
        10000ms, 50ms));
    GimbalSimulator gimbal;
    Started run = station(server.conninfo());
    plug(gimbal, "a");
    ASSERT_TRUE(waitForUnits(1, 0));
    std::this_thread::sleep_for(500ms);  // its insert waits for the lock
    const auto stopped = std::chrono::steady_clock::now();
    kill(run.pid, SIGTERM);
    const Result told = run.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
    EXPECT_EQ(told.status, 0);
    EXPECT_TRUE(contains(told.err, "records waiting: 1; the station's next start sends them"))
        << told.err;

    server.sql(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE "
        "'%pg_sleep%' AND pid <> pg_backend_pid()");
    Started again = station(server.conninfo());
    ASSERT_TRUE(waitForUnits(1, 1)) << slurp(again.err);
    kill(again.pid, SIGTERM);
    EXPECT_EQ(again.finish().status, 0);
}

TEST_F(Records, ASchemaOfVersion1IsUpgradedInPlaceAndItsJournalsGoOnWithoutDuplicates) {
    ASSERT_EQ(server.sql(slurp(SOURCE_DIR "/tests/records/units-schema-v1.sql")), "");
    const std::string line =
        R"({"time":"2026-12-08T10:00:00Z","station":"line-1","sequence":%d,"slot":"a",)"
        R"("file":"gimbal-2.010.plov","result":"complete","status":0,"verified":true})";
    char records[2][512];
    for (int k = 0; k < 2; ++k) std::snprintf(records[k], sizeof records[k], line.c_str(), k + 1);
    // A version 1 station sent the first record of its journal, which has no identity.
    ASSERT_EQ(server.sql("INSERT INTO units (station, sequence, time, record) VALUES "
                         "('line-1', 1, '2026-12-08T10:00:00Z', '" +
                         std::string(records[0]) + "')"),
              "");
    std::ofstream(journal) << records[0] << "\n" << records[1] << "\n";

    // A role that does not own the table cannot upgrade it, and says so.
    server.sql("CREATE ROLE reader LOGIN");
    const Result station1 =
        gimbalctl(dir, {"station", "--ports-from", ports, "--log", journal + ".other", "--db",
                        server.conninfo("reader"), file});
    EXPECT_EQ(station1.status, 2);
    EXPECT_TRUE(contains(station1.err,
                         "version 1; this gimbalctl writes version 2: gimbalctl "
                         "records --init-db as the database's owner upgrades it"))
        << station1.err;
    const Result notOwner =
        gimbalctl(dir, {"records", "--init-db", "--db", server.conninfo("reader")});
    EXPECT_EQ(notOwner.status, 2);
    EXPECT_TRUE(contains(notOwner.err,
                         "(the role reader may not: run --init-db as the database's "
                         "owner)"))
        << notOwner.err;
    const Result owner = gimbalctl(dir, {"records", "--init-db", "--db", server.conninfo()});
    EXPECT_EQ(owner.status, 0) << owner.err;
    EXPECT_TRUE(contains(owner.out, "version 2 (upgraded from version 1, its 1 records kept)"))
        << owner.out;

    // The old journal's records keep their key: the first is there already, the second is sent.
    Started run = station(server.conninfo());
    ASSERT_TRUE(waitForUnits(2, 2)) << slurp(run.err);
    kill(run.pid, SIGTERM);
    const Result told = run.finish();
    EXPECT_TRUE(contains(told.err, "a journal from before journals had identities")) << told.err;
    EXPECT_EQ(server.sql("SELECT count(*) FROM unit_conflicts"), "0\n");
    EXPECT_EQ(server.sql("SELECT count(DISTINCT journal) FROM units"), "1\n");
}

// A station killed outright at 20 random instants (mid-upgrade, mid-record,
// mid-send), its gimbals left mid-transfer restarting in their boot loaders,
// and started again each time: in the end every gimbal is upgraded and
// verified, none left in its boot loader, the journal's lines whole with
// rising sequence numbers, each gimbal's last record a success, and each
// record in the table once.
TEST_F(Records, AStationKilledAtAnyInstantLeavesNoGimbalHalfWritten) {
    GimbalSimulator gimbals[3];
    Faults faults;
    faults.bootLoaderWhenToolSilent = true;  // a unit's upgrade killed mid-transfer
    faults.toolSilenceLimit = 500ms;
    faults.cutSilence = 200ms;
    for (int k = 0; k < 3; ++k) {
        gimbals[k].setVersion(5, 1, 5, 2);  // 2.005, the file carries 2.010
        gimbals[k].setReportInterval(100ms);
        gimbals[k].setFaults(faults);
        plug(gimbals[k], "g" + std::to_string(k));
    }
    std::mt19937 random(46);
    std::uniform_int_distribution<int> instant(0, 2500);
    for (int kill = 0; kill < 20; ++kill) {
        Started run = station(server.conninfo());
        std::this_thread::sleep_for(std::chrono::milliseconds(instant(random)));
        ::kill(run.pid, SIGKILL);
        run.finish();
    }
    const std::size_t before = journalRecords().size();
    Started last = station(server.conninfo());
    ASSERT_TRUE(waitForUnits(before + 3, 0)) << slurp(last.err);
    for (GimbalSimulator& g : gimbals) {
        EXPECT_FALSE(g.inBootLoader());
        expectImages(g, {{3, imageBytes(100, 3)}});
    }
    const std::vector<nlohmann::json> records = journalRecords();
    ASSERT_TRUE(waitForUnits(records.size(), records.size())) << slurp(last.err);
    kill(last.pid, SIGTERM);
    last.finish();

    const std::string text = slurp(journal);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    std::map<std::string, nlohmann::json> lastOf;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (k > 0) {
            EXPECT_GT(records[k]["sequence"], records[k - 1]["sequence"]);
        }
        lastOf[records[k]["port"]] = records[k];
    }
    int cuts = 0;
    for (const GimbalSimulator& g : gimbals) cuts += g.cuts();
    EXPECT_GT(cuts, 0) << "no kill came mid-transfer";
    ASSERT_EQ(lastOf.size(), 3u);
    for (const auto& [port, record] : lastOf) {
        EXPECT_EQ(record["result"], "complete") << record;
        EXPECT_EQ(record["verified"], true) << record;
    }
    EXPECT_EQ(databaseRecords(), journalRecords());
}

TEST_F(Records, APasswordInAConnectionStringIsNeverShown) {
    for (const std::string& conninfo :
         {std::string("host=db.factory password=my hush=word"),  // a space in the password
          std::string("postgresq://gimbal:hush@db.factory/units"),
          std::string("postgresql://gimbal:hu@sh@db.factory/units"),
          std::string("units password=hush")}) {
        const Result told =
            gimbalctl(dir, {"station", "--ports-from", ports, "--db", conninfo, file});
        EXPECT_EQ(told.status, 2) << conninfo;
        EXPECT_EQ(occurrences(told.err, "\n"), 1u) << told.err;
        EXPECT_FALSE(contains(told.out + told.err, "hush")) << told.err;
        EXPECT_FALSE(contains(told.out + told.err, "sh@")) << told.err;
    }
    // The server's own message about a password is masked as well.
    const Result report = gimbalctl(
        dir, {"records", "--db",
              server.conninfo() + " password=hushhush options='-c lock_timeout=hushhush'"});
    EXPECT_FALSE(contains(report.out + report.err, "hush")) << report.err;
}

TEST(RecordsReport, ReadsTheDefaultJournalAndNamesSlotsByTheirLabels) {
    TempDir dir;
    const std::string folder = dir.path() + "/gimbalctl";
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/units.jsonl")
        << R"({"journal":"0b7e1f4c-1111-4a2b-9c3d-2e8f0a6b5c4d","station_uuid":"1b7e1f4c-1111-4a2b-9c3d-2e8f0a6b5c4d"})"
        << "\n"
        << R"({"time":"2026-12-08T10:00:00Z","station":"line-1","sequence":1,"slot":"pci-0:2.1","slot_label":"A1","result":"complete","status":0,"verified":true})"
        << "\n"
        << R"({"time":"2026-12-08T10:01:00Z","station":"line-1","sequence":2,"slot":"pci-0:2.2","slot_label":"A2","result":"timeout","status":3,"status_word":"no answer","detail":"x"})"
        << "\n"
        << R"({"time":"2026-12-08T10:02:00Z","station":"line-1","sequence":3,"slot":"pci-0:2.2","slot_label":"A2","result":"complete","status":0,"verified":true,"boot_loader":true,"tries":2})"
        << "\n";
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    const Result byLabel =
        gimbalctl(dir, {"records", "--json", "--since", "2026-12-01", "--slot", "A2"});
    const Result text = gimbalctl(dir, {"records", "--since", "2026-12-01"});
    unsetenv("XDG_STATE_HOME");
    ASSERT_EQ(byLabel.status, 0) << byLabel.err;
    const nlohmann::json report = nlohmann::json::parse(byLabel.out);
    EXPECT_EQ(report["units"], 2);
    EXPECT_EQ(report["rescued"], 1);  // upgraded out of its boot loader
    EXPECT_EQ(report["by_slot"][0]["slot"], "pci-0:2.2");
    EXPECT_EQ(report["by_slot"][0]["slot_label"], "A2");
    EXPECT_TRUE(contains(text.out, "  line-1  A2  units 2, verified 1, failed 1")) << text.out;
    EXPECT_TRUE(contains(text.out,
                         "rescued from the boot loader (their last upgrade had not "
                         "finished): 1\n"))
        << text.out;
    EXPECT_TRUE(contains(text.out, "  line-1  A2: no answer (timeout): x")) << text.out;
}
