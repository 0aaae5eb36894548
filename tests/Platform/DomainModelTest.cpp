/*
 * Checks the SQLite store behind DomainModel: loading, steps that change it, reads beside them,
 * kept rows, closing and recovery after a kill. Changes are made in a step through its
 * DomainModelContext and last only if the step calls save(); reads go through read() or
 * readDomainSettings(), which keeps the rows in memory. Many tests load the store a second time,
 * or through a second model, to look at what is really in the file. The concurrent tests use real
 * threads and the crash test a forked child process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "Platform/DomainModel.h"
#include "Platform/DomainModelError.h"
#include "Platform/SqliteError.h"

namespace vx::platform {
namespace {

// Gives each test a folder of its own under /tmp, with a store path in it and helpers to run steps
// and read files whole.
class DomainModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/domainmodel-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The folder "container" is not made here: load() is expected to create it, and tests that
    // plant a store file make it themselves.
    storeFile_ = folder_ / "container" / DomainModel::storeFileName;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Passes on the result of the body, and an exception thrown by the body comes out here as well,
  // which several tests rely on.
  template <class F>
  static auto step(const std::shared_ptr<DomainModel>& model, F body) {
    return model->runStep(body);
  }

  // A saved domain "app#0" with one setting (key 1) of `value`.
  static DbDomain savedDomainWithSetting(const std::shared_ptr<DomainModel>& model,
                                         const std::string& value) {
    // The row id is known right after the insert, so the setting can refer to its domain before
    // anything is saved. One save() then commits both rows together.
    return step(model, [&value](DomainModelContext& context) {
      auto inserted = context.insertDomain("app#0", 0);
      context.upsertSetting(DbSetting{0, inserted.rowId, 1, value, 0, 0, 0, 0});
      context.save();
      return inserted;
    });
  }

  static std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
  std::filesystem::path storeFile_;
};

TEST_F(DomainModelTest, MissingStoreIsCreatedInAPrivateFolderAndKeepsItsIdentity) {
  auto model = DomainModel::load(storeFile_);
  ASSERT_TRUE(std::filesystem::exists(storeFile_));
  struct stat info {};
  ASSERT_EQ(::stat(storeFile_.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string uuid = model->storeUUID();
  // A UUID in text form: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(uuid.size(), 36u);
  // Gives up the test's hold on the first model before the file is loaded again, so the identity
  // has to come from the file.
  model.reset();
  EXPECT_EQ(DomainModel::load(storeFile_)->storeUUID(), uuid);
}

TEST_F(DomainModelTest, SavedRecordsSurviveReopening) {
  {
    // The model lives in this block alone; what is checked afterwards was read by another one.
    auto model = DomainModel::load(storeFile_);
    step(model, [](DomainModelContext& context) {
      const auto domain = context.insertDomain("app#0", 12.5);
      context.setDomainNew(domain.rowId, false);
      context.upsertSetting(DbSetting{0, domain.rowId, 1, "https://vx.example", 0, 0, 0, 0});
      context.insertConflict(DbConflict{0, domain.rowId, "/a", "/b", 3.0});
      context.save();
    });
  }
  auto model = DomainModel::load(storeFile_);
  step(model, [](DomainModelContext& context) {
    const auto domains = context.fetchDomains();
    // An ASSERT in a lambda leaves the lambda and not the test, and it needs a body that returns
    // void.
    ASSERT_EQ(domains.size(), 1u);
    EXPECT_EQ(domains[0].name, "app#0");
    EXPECT_DOUBLE_EQ(domains[0].created, 12.5);
    EXPECT_FALSE(domains[0].isNew);
    const auto settings = context.fetchSettings(domains[0].rowId);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].value, "https://vx.example");
    EXPECT_EQ(context.fetchConflicts(domains[0].rowId, "/a").size(), 1u);
  });
}

TEST_F(DomainModelTest, DamagedStoreFailsToLoadAndIsLeftAsItWas) {
  struct Case {
    const char* what;
    std::string contents;
  };
  // Made with SQLite itself, so the file is sound and just its tables are wrong; a check of the
  // file format alone would accept it.
  std::string foreign;
  {
    // A sound SQLite file of another application.
    const auto path = folder_ / "foreign.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Other (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    foreign = readFile(path);
  }
  // Here the tables and columns are there, and the fault lies in the rows: domain 1 has key 0
  // twice, with the values a and b.
  std::string duplicateRows;
  {
    // The model's tables without the rule of one row per domain and key, in
    // the rollback journal's mode, holding two rows of one key.
    const auto path = folder_ / "duplicates.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 R"(CREATE TABLE Metadata ("key" TEXT PRIMARY KEY NOT NULL, "value" TEXT NOT NULL);
                    CREATE TABLE DbDomain (id INTEGER PRIMARY KEY AUTOINCREMENT,
                      created REAL NOT NULL DEFAULT 0, name TEXT NOT NULL,
                      "new" INTEGER NOT NULL DEFAULT 1);
                    CREATE TABLE DbSetting (id INTEGER PRIMARY KEY AUTOINCREMENT,
                      domain INTEGER NOT NULL, "key" INTEGER NOT NULL, "value" TEXT NOT NULL,
                      encrypted INTEGER NOT NULL DEFAULT 0, override INTEGER NOT NULL DEFAULT 0,
                      fromDefault INTEGER NOT NULL DEFAULT 0, fromRmc INTEGER NOT NULL DEFAULT 0);
                    CREATE TABLE DbConflict (id INTEGER PRIMARY KEY AUTOINCREMENT,
                      domain INTEGER NOT NULL, filePath TEXT NOT NULL DEFAULT '',
                      originalPath TEXT NOT NULL DEFAULT '', timestamp REAL NOT NULL DEFAULT 0);
                    INSERT INTO DbDomain (name) VALUES ('app#0');
                    INSERT INTO DbSetting (domain, "key", "value") VALUES (1, 0, 'a'), (1, 0, 'b');)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    duplicateRows = readFile(path);
  }
  // The header case passes the length 20 because its literal contains a zero byte after 15
  // characters, where a plain string would end. With the 90 bytes of filling the file has 110
  // bytes.
  const Case cases[] = {
      {"not a database", std::string(8192, 'x')},
      {"truncated header",
       std::string("SQLite format 3\0\x10\x00\x01\x01", 20) + std::string(90, '\xff')},
      {"foreign schema", foreign},
      {"two rows of one domain and key", duplicateRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(storeFile_.parent_path());
    { std::ofstream(storeFile_, std::ios::binary | std::ios::trunc) << c.contents; }
    // Stays as it is if load() succeeds, and then fails the prefix check below.
    std::string failure = "no failure";
    try {
      DomainModel::load(storeFile_);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure.rfind(storeFile_.string() + ": ", 0), 0u)
        << "the failure names the store file: " << failure;
    // Compared whole, without printing the binary contents of a store.
    EXPECT_TRUE(readFile(storeFile_) == c.contents) << "the store file was changed";
    // A refused file must not have been switched to a write-ahead log on the way, as that would
    // leave this file next to it.
    EXPECT_FALSE(std::filesystem::exists(storeFile_.string() + "-wal"));
  }
}

TEST_F(DomainModelTest, ClosingLeavesEverySavedChangeInTheFileItselfAndRefusesLaterSteps) {
  auto model = DomainModel::load(storeFile_);
  const std::string uuid = model->storeUUID();
  const auto domain = step(model, [](DomainModelContext& context) {
    auto inserted = context.insertDomain("app#0", 1.0);
    context.save();
    return inserted;
  });
  // A reader's connection is open too when the store closes, and rows are kept.
  EXPECT_EQ(model->read([](DomainModelContext& context) { return context.fetchDomains(); }).size(),
            1u);
  // Fills the rows kept in memory, so the refusal further down shows that even they are not served
  // after close().
  ASSERT_NE(model->readDomainSettings(domain.rowId), nullptr);
  const std::filesystem::path writeAheadLog = storeFile_.string() + "-wal";
  // Without this the check after close() would prove little: the log has to exist before its
  // removal means something.
  ASSERT_TRUE(std::filesystem::exists(writeAheadLog));
  model->close();
  EXPECT_FALSE(std::filesystem::exists(writeAheadLog));
  EXPECT_FALSE(std::filesystem::exists(storeFile_.string() + "-shm"));
  const auto fetchDomains = [](DomainModelContext& context) {
    return context.fetchDomains();
  };
  // Each way into the store is tried by itself, since a step, a read and the kept rows could each
  // miss the closed state.
  const std::function<void()> ways[] = {
      [&] { step(model, fetchDomains); },
      [&] { model->read(fetchDomains); },
      [&] { model->readDomainSettings(domain.rowId); },
  };
  for (const auto& way : ways) {
    try {
      way();
      ADD_FAILURE() << "a closed store was read";
    } catch (const DomainModelError& error) {
      EXPECT_STREQ(error.what(), "The local store is closed");
    }
  }

  auto reopened = DomainModel::load(storeFile_);
  // The same identity shows that the file was opened again and not replaced by a new store.
  EXPECT_EQ(reopened->storeUUID(), uuid);
  step(reopened, [](DomainModelContext& context) {
    const auto domains = context.fetchDomains();
    ASSERT_EQ(domains.size(), 1u);
    EXPECT_EQ(domains[0].name, "app#0");
  });
}

// The orderly stop's bound on steps still queued: a step that begins before
// the deadline runs, one that would begin after it changes nothing, and reads
// and the close go on as before.
TEST_F(DomainModelTest, StepsThatWouldBeginAfterTheStopDeadlineFailAsOnAClosedStore) {
  auto model = DomainModel::load(storeFile_);
  // A deadline still an hour away must not hinder the step that follows.
  model->refuseStepsAfter(std::chrono::steady_clock::now() + std::chrono::hours(1));
  const auto domain = savedDomainWithSetting(model, "before the deadline");
  // Replaces the earlier deadline, so the next step would begin too late.
  model->refuseStepsAfter(std::chrono::steady_clock::now());
  try {
    savedDomainWithSetting(model, "after the deadline");
    ADD_FAILURE() << "a step began after the deadline";
  } catch (const DomainModelError& error) {
    EXPECT_STREQ(error.what(), "The local store is closed");
  }
  const auto fetchDomains = [](DomainModelContext& context) {
    return context.fetchDomains();
  };
  // A read is no step, so the deadline does not touch it; the one domain is that of the first
  // step.
  EXPECT_EQ(model->read(fetchDomains).size(), 1u);
  model->close();

  auto reopened = DomainModel::load(storeFile_);
  step(reopened, [&domain](DomainModelContext& context) {
    const auto domains = context.fetchDomains();
    ASSERT_EQ(domains.size(), 1u);
    // The refused step would have inserted a domain of the same name, so the row id is compared as
    // well as the count.
    EXPECT_EQ(domains[0].rowId, domain.rowId);
  });
}

// A read on another thread while a step is between its change and its save:
// it neither waits for the step nor sees any of it, and sees all of it once saved.
TEST_F(DomainModelTest, ReadsBesideAStepSeeOnlyWhatWasSaved) {
  auto model = DomainModel::load(storeFile_);
  const auto domain = savedDomainWithSetting(model, "old");
  const auto valuesOf = [](const std::vector<DbSetting>& rows) {
    std::vector<std::string> values;
    for (const auto& row : rows) {
      values.push_back(row.value);
    }
    return values;
  };
  // Each way of reading, the rows kept in memory included.
  const auto readValues = [&] {
    // Reads on another thread and waits for it at once. Called from within a step, this would hang
    // if a read had to wait for the step to end.
    return std::async(std::launch::async,
                      [&] {
                        const auto read = model->read([&](DomainModelContext& context) {
                          return valuesOf(context.fetchSettings(domain.rowId));
                        });
                        const auto kept =
                            valuesOf(model->readDomainSettings(domain.rowId)->settings);
                        // The fresh read and the kept rows must agree at each moment the test
                        // looks.
                        EXPECT_EQ(read, kept);
                        return read;
                      })
        .get();
  };
  EXPECT_EQ(readValues(), std::vector<std::string>{"old"});
  step(model, [&](DomainModelContext& context) {
    context.upsertSetting(DbSetting{0, domain.rowId, 1, "new", 0, 0, 0, 0});
    context.upsertSetting(DbSetting{0, domain.rowId, 2, "added", 0, 0, 0, 0});
    // Two changes are pending in the open step and neither may show.
    EXPECT_EQ(readValues(), std::vector<std::string>{"old"});
    context.save();
    // Both appear together right after save(), while the step is still running.
    EXPECT_EQ(readValues(), (std::vector<std::string>{"new", "added"}));
    // Left without a save() on purpose: the check after the step shows that it was dropped.
    context.upsertSetting(DbSetting{0, domain.rowId, 1, "unsaved", 0, 0, 0, 0});
  });
  EXPECT_EQ(readValues(), (std::vector<std::string>{"new", "added"}));

  // A reader's connection writes nothing.
  EXPECT_THROW(model->read([&](DomainModelContext& context) {
    context.upsertSetting(DbSetting{0, domain.rowId, 3, "refused", 0, 0, 0, 0});
  }),
               SqliteError);
  // Still the two saved rows; key 3 was not written.
  EXPECT_EQ(readValues().size(), 2u);
}

// The rows read of a domain are kept until a step saves something, whether
// or not the step then fails; a step that saves nothing leaves them kept.
TEST_F(DomainModelTest, KeptDomainRowsLastUntilAStepSaves) {
  auto model = DomainModel::load(storeFile_);
  const auto domain = savedDomainWithSetting(model, "first");
  // Writes key 1 each time, so the domain keeps a single setting row and the value tells which
  // write was the last to count.
  const auto upsert = [&](DomainModelContext& context, const std::string& value) {
    context.upsertSetting(DbSetting{0, domain.rowId, 1, value, 0, 0, 0, 0});
  };
  // The cases run in order on one store, so valueAfter carries over: "saves another record" still
  // expects the value saved by the case before it. The flag saves tells whether the kept rows must
  // have been given up.
  struct Case {
    const char* name;
    std::function<void(DomainModelContext&)> body;
    bool saves;
    std::string valueAfter;
  };
  const Case cases[] = {
      {"reads only", [](DomainModelContext& context) { context.fetchDomains(); }, false, "first"},
      {"changes and leaves them unsaved", [&](DomainModelContext& c) { upsert(c, "unsaved"); },
       false, "first"},
      {"changes and fails before saving",
       [&](DomainModelContext& c) {
         upsert(c, "failed");
         throw std::runtime_error("sealing failed");
       },
       false, "first"},
      {"saves",
       [&](DomainModelContext& c) {
         upsert(c, "saved");
         c.save();
       },
       true, "saved"},
      {"saves and then fails",
       [&](DomainModelContext& c) {
         upsert(c, "saved before failing");
         c.save();
         throw std::runtime_error("later part failed");
       },
       true, "saved before failing"},
      {"saves another record",
       [](DomainModelContext& c) {
         c.insertDomain("app#1", 0);
         c.save();
       },
       true, "saved before failing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = model->readDomainSettings(domain.rowId);
    // The results are compared as pointers: equal means the same object was handed out again, not
    // just equal rows.
    ASSERT_EQ(model->readDomainSettings(domain.rowId), before) << "read again from memory";
    // Some bodies throw on purpose. The exception is swallowed because the test is about what the
    // store and the kept rows look like afterwards.
    try {
      step(model, c.body);
    } catch (const std::runtime_error&) {
    }
    const auto after = model->readDomainSettings(domain.rowId);
    ASSERT_NE(after, nullptr);
    // The same object comes back exactly when nothing was saved. A save of another domain's record
    // counts too, so the rule does not depend on which rows a step touched.
    EXPECT_EQ(after == before, !c.saves);
    ASSERT_EQ(after->settings.size(), 1u);
    EXPECT_EQ(after->settings[0].value, c.valueAfter);
    EXPECT_EQ(after->domain.name, "app#0");
  }
  // An unknown row gives null and no empty record; the same holds after the deletion below.
  EXPECT_EQ(model->readDomainSettings(domain.rowId + 100), nullptr);
  step(model, [&](DomainModelContext& context) {
    context.deleteDomain(domain.rowId);
    context.save();
  });
  EXPECT_EQ(model->readDomainSettings(domain.rowId), nullptr);
}

// Test instances of the backend share one container and so one store file:
// rows kept by one give way to what another one's connection saves.
TEST_F(DomainModelTest, KeptDomainRowsGiveWayToSavesOfAnotherConnection) {
  auto model = DomainModel::load(storeFile_);
  // A second model on the same file, with connections of its own. Its saves do not pass through
  // the first model, which has to notice them by itself.
  auto other = DomainModel::load(storeFile_);
  const auto domain = savedDomainWithSetting(model, "first");
  struct Case {
    const char* name;
    std::function<void(DomainModelContext&)> body;
    std::optional<std::string> valueAfter;
  };
  // The deletion must stay last: each turn begins by reading the domain and stops the test if it
  // is gone.
  const Case cases[] = {
      {"reads only", [](DomainModelContext& context) { context.fetchDomains(); }, "first"},
      {"saves the setting",
       [&](DomainModelContext& context) {
         context.upsertSetting(DbSetting{0, domain.rowId, 1, "second", 0, 0, 0, 0});
         context.save();
       },
       "second"},
      {"saves another record",
       [](DomainModelContext& context) {
         context.insertDomain("app#1", 0);
         context.save();
       },
       "second"},
      {"deletes the record",
       [&](DomainModelContext& context) {
         context.deleteDomain(domain.rowId);
         context.save();
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = model->readDomainSettings(domain.rowId);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(model->readDomainSettings(domain.rowId), before) << "read again from memory";
    // The change goes through the other model, while the reads before and after it use the first
    // one.
    step(other, c.body);
    const auto after = model->readDomainSettings(domain.rowId);
    // An absent value means that the domain is gone, so the read must give null in place of the
    // rows kept a moment ago.
    if (!c.valueAfter) {
      EXPECT_EQ(after, nullptr);
      continue;
    }
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->settings.size(), 1u);
    EXPECT_EQ(after->settings[0].value, *c.valueAfter);
  }
}

// A writer saves a pair of rows in each step, some steps failing after their
// save, some failing before it, while readers on other threads read the kept
// rows: a read shows both rows from one save, never an older save than the
// last one finished before the read began, never a change that was not saved.
TEST_F(DomainModelTest, KeptDomainRowsBesideAWriterShowWholeFinishedSavesOnly) {
  // A multiple of 3, so each of the three kinds of step below runs 30 times.
  constexpr int saves = 90;
  constexpr int readers = 3;
  auto model = DomainModel::load(storeFile_);
  const auto domain = step(model, [](DomainModelContext& context) {
    auto inserted = context.insertDomain("app#0", 0);
    context.save();
    return inserted;
  });
  // Writes n under keys 1 and 2, so a reader can recognise half a save by two different values.
  const auto writePair = [&](DomainModelContext& context, int n) {
    for (const std::int32_t key : {1, 2}) {
      context.upsertSetting(DbSetting{0, domain.rowId, key, std::to_string(n), 0, 0, 0, 0});
    }
  };
  std::atomic<int> finished{0};
  std::atomic<bool> done{false};
  const auto readUntilDone = [&] {
    // Faults are collected as text and checked on the test's thread at the end.
    std::vector<std::string> faults;
    while (!done) {
      // Has to be read before the rows. If it is 5, the rows may show 5 or a newer save, but 4 is
      // a fault. Read afterwards, it could already be ahead of rows that were correct when they
      // were fetched.
      const int floor = finished;
      const auto rows = model->readDomainSettings(domain.rowId);
      // Starts at 0 for both keys because the domain has no settings before the first save, which
      // agrees with the starting value of finished.
      std::map<std::int32_t, int> values{{1, 0}, {2, 0}};
      for (const auto& row : rows->settings) {
        values[row.key] = std::stoi(row.value);
      }
      if (values[1] != values[2]) {
        faults.push_back("half a step: " + std::to_string(values[1]) + " beside " +
                         std::to_string(values[2]));
      }
      // This also catches unsaved data: the writer first puts -1 into both rows, and finished does
      // not go below 0.
      if (values[1] < floor) {
        faults.push_back("save " + std::to_string(floor) + " had finished, read " +
                         std::to_string(values[1]));
      }
    }
    return faults;
  };
  std::vector<std::future<std::vector<std::string>>> reads;
  for (int r = 0; r < readers; ++r) {
    reads.push_back(std::async(std::launch::async, readUntilDone));
  }
  for (int n = 1; n <= saves; ++n) {
    try {
      step(model, [&](DomainModelContext& context) {
        // A change that is overwritten or rolled back before it could count; a reader that sees -1
        // has looked into an open step.
        writePair(context, -1);
        // The remainder picks the kind of step: n = 1 saves and then fails, n = 2 fails before
        // saving, n = 3 saves and ends well.
        if (n % 3 == 2) throw std::runtime_error("failed before saving");
        writePair(context, n);
        context.save();
        if (n % 3 == 1) throw std::runtime_error("failed after saving");
      });
    } catch (const std::runtime_error&) {
    }
    // The failed step left nothing, so n is written again in a second step. Otherwise finished
    // would claim a save that did not happen.
    if (n % 3 == 2) {
      step(model, [&](DomainModelContext& context) {
        writePair(context, n);
        context.save();
      });
    }
    // Set once the save is done and the step has returned; set any earlier, it would make readers
    // report faults that are none.
    finished = n;
  }
  // Lets the readers leave their loops; get() below would wait for them without end if this came
  // later.
  done = true;
  for (auto& read : reads) {
    EXPECT_EQ(read.get(), std::vector<std::string>{});
  }
  const auto last = model->readDomainSettings(domain.rowId);
  // The last turn, n = 90, saves normally, so "90" must be what remains.
  EXPECT_EQ(last->settings.at(0).value, std::to_string(saves));
  EXPECT_EQ(model->readDomainSettings(domain.rowId), last);
}

TEST_F(DomainModelTest, UriRepresentationNamesOnlyRecordsOfThisStore) {
  auto model = DomainModel::load(storeFile_);
  // No record 7 was inserted: building a URI and taking it apart again work on the text and need
  // no row.
  const std::string uri = model->uriRepresentation(DomainModel::domainEntity, 7);
  EXPECT_EQ(uri, "x-coredata://" + model->storeUUID() + "/DbDomain/p7");
  const auto id = model->managedObjectID(uri);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->entity, "DbDomain");
  EXPECT_EQ(id->rowId, 7);
  EXPECT_EQ(model->managedObjectID(model->uriRepresentation("DbSetting", 3))->entity, "DbSetting");

  const std::string base = "x-coredata://" + model->storeUUID();
  // Each text breaks one rule of the form: another store's identity, a missing, negative or zero
  // row number, characters after it, no "p", an unknown entity, no slash, and a number too large
  // for 64 bits.
  const std::string rejected[] = {
      "",
      "plain text",
      "x-coredata://00000000-0000-4000-8000-000000000000/DbDomain/p7",
      base + "/DbDomain/p",
      base + "/DbDomain/p-1",
      base + "/DbDomain/p0",
      base + "/DbDomain/p7x",
      base + "/DbDomain/7",
      base + "/Other/p7",
      base + "DbDomain/p7",
      base + "/DbDomain/p99999999999999999999",
  };
  for (const auto& text : rejected) {
    EXPECT_FALSE(model->managedObjectID(text).has_value()) << text;
  }
}

TEST_F(DomainModelTest, OneRowPerDomainAndKeyTheNewestWriteWinning) {
  auto model = DomainModel::load(storeFile_);
  step(model, [](DomainModelContext& context) {
    const auto domain = context.insertDomain("app#0", 0);
    // The four numbers at the end are the flags encrypted, override, fromDefault and fromRmc. This
    // write sets override; the later one for key 23 sets fromDefault.
    context.upsertSetting(DbSetting{0, domain.rowId, 23, "1", 0, 1, 0, 0});
    context.upsertSetting(DbSetting{0, domain.rowId, 49, "debug", 0, 0, 0, 0});
    context.upsertSetting(DbSetting{0, domain.rowId, 23, "0", 0, 0, 1, 0});
    context.save();
    const auto settings = context.fetchSettings(domain.rowId);
    // Three writes but two rows, as key 23 was written twice. The newer write replaces the flags
    // along with the value, so override is back at 0.
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].key, 23);
    EXPECT_EQ(settings[0].value, "0");
    EXPECT_EQ(settings[0].override, 0);
    EXPECT_EQ(settings[0].fromDefault, 1);
    // Key 5 has no row. It is no error to name it, and the count returned covers just the row that
    // was removed.
    const std::int32_t keys[] = {23, 5};
    EXPECT_EQ(context.deleteSettings(domain.rowId, keys), 1);
    context.save();
    EXPECT_EQ(context.fetchSettings(domain.rowId).size(), 1u);
  });
}

TEST_F(DomainModelTest, ChangesLeftUnsavedByAStepAreRolledBack) {
  auto model = DomainModel::load(storeFile_);
  EXPECT_THROW(step(model,
                    [](DomainModelContext& context) {
                      context.insertDomain("app#0", 0);
                      throw std::runtime_error("sealing failed");
                    }),
               std::runtime_error);
  // Ends normally but without save(), so its domain is dropped as silently as the one of the step
  // that threw.
  step(model, [](DomainModelContext& context) { context.insertDomain("app#1", 0); });
  step(model, [](DomainModelContext& context) {
    // A new step starts with no pending changes left over from the two before it.
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(context.fetchDomains().empty());
  });
}

TEST_F(DomainModelTest, DeletedDomainTakesItsRowsAlongAndItsRowIsNeverReused) {
  auto model = DomainModel::load(storeFile_);
  step(model, [](DomainModelContext& context) {
    const auto first = context.insertDomain("app#0", 0);
    context.upsertSetting(DbSetting{0, first.rowId, 1, "x", 0, 0, 0, 0});
    context.insertConflict(DbConflict{0, first.rowId, "/a", "/b", 1});
    context.save();
    // Only the domain is deleted by name; its setting and its conflict have to go with it.
    context.deleteDomain(first.rowId);
    context.save();
    EXPECT_TRUE(context.fetchSettings(first.rowId).empty());
    EXPECT_TRUE(context.fetchConflicts(first.rowId).empty());
    EXPECT_FALSE(context.domain(first.rowId).has_value());
    const auto second = context.insertDomain("app#0", 0);
    context.save();
    // The same name gets a higher row id, so an id or URI kept from the deleted domain cannot come
    // to mean the new one.
    EXPECT_GT(second.rowId, first.rowId);
  });
}

TEST_F(DomainModelTest, ConflictsComeNewestFirst) {
  auto model = DomainModel::load(storeFile_);
  step(model, [](DomainModelContext& context) {
    const auto domain = context.insertDomain("app#0", 0);
    // Inserted neither in rising nor in falling order, so 9, 5, 2 can come only from sorting by
    // timestamp.
    for (const double timestamp : {2.0, 9.0, 5.0}) {
      context.insertConflict(DbConflict{0, domain.rowId, "/f", "/o", timestamp});
    }
    context.save();
    const auto conflicts = context.fetchConflicts(domain.rowId);
    ASSERT_EQ(conflicts.size(), 3u);
    EXPECT_DOUBLE_EQ(conflicts[0].timestamp, 9.0);
    EXPECT_DOUBLE_EQ(conflicts[2].timestamp, 2.0);
  });
}

TEST_F(DomainModelTest, StepsRunOnTheMainQueue) {
  // perform() hands the step to the main queue, which needs a running thread or the wait at the
  // end would not finish.
  MainQueue::startBackgroundThread();
  auto model = DomainModel::load(storeFile_);
  auto task = [model]() -> boost::asio::awaitable<std::size_t> {
    auto insert = [](DomainModelContext& context) {
      context.insertDomain("app#0", 0);
      context.save();
      return context.fetchDomains().size();
    };
    co_return co_await model->perform(insert);
  };
  // The coroutine starts on the pool, away from the main queue, and the future lets the test's
  // thread wait for its result.
  auto result = boost::asio::co_spawn(poolExecutor(), task, boost::asio::use_future);
  EXPECT_EQ(result.get(), 1u);
}

// A writer killed at an arbitrary moment keeps every write it had committed.
TEST_F(DomainModelTest, SigkillDuringAWriteBurstLosesNoCommittedWrite) {
  std::int64_t domainRowId = 0;
  {
    // This model is gone before the fork: an SQLite connection must not be carried over into a
    // child process.
    auto model = DomainModel::load(storeFile_);
    domainRowId = step(model, [](DomainModelContext& context) {
      const auto domain = context.insertDomain("app#0", 0);
      context.save();
      return domain.rowId;
    });
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child does not return into the test framework: it writes until it is killed, or exits if
  // it cannot report.
  if (child == 0) {
    ::close(pipeFds[0]);
    auto model = DomainModel::load(storeFile_);
    for (std::int32_t n = 0;; ++n) {
      // The writes go round 200 keys, so rows are replaced as well as added: write 450 lands on
      // key 50, over write 250.
      const std::int32_t key = n % 200;
      model->runStep([&](DomainModelContext& context) {
        context.upsertSetting(
            DbSetting{0, domainRowId, key, std::to_string(n) + std::string(200, 'v'), 0, 0, 0, 0});
        context.save();
      });
      // Reported after save() has returned, so a number in the pipe stands for a committed write.
      // So few bytes go through a pipe in one piece, and the parent does not get half a number.
      if (::write(pipeFds[1], &n, sizeof n) != sizeof n) {
        ::_exit(1);
      }
    }
  }
  ::close(pipeFds[1]);
  std::map<std::int32_t, std::int32_t> committed;  // key -> last reported write
  std::int32_t n = 0;
  std::int32_t reported = 0;
  // 600 reports are three rounds of the 200 keys, so the kill falls into a burst of replacements.
  // The loop also ends if the child dies early and the pipe closes.
  while (reported < 600 && ::read(pipeFds[0], &n, sizeof n) == sizeof n) {
    committed[n % 200] = n;
    ++reported;
  }
  ::kill(child, SIGKILL);
  // Collects reports that were still in the pipe at the kill; those writes were committed too. It
  // ends because the parent has closed its own writing end, so none is left once the child is
  // dead.
  while (::read(pipeFds[0], &n, sizeof n) == sizeof n) {
    committed[n % 200] = n;
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Shows that the child was ended by the signal and had not left by itself after a failed report.
  ASSERT_TRUE(WIFSIGNALED(status));

  // The first load after the kill, which has to cope with whatever the child left next to the
  // store file.
  auto model = DomainModel::load(storeFile_);
  step(model, [&](DomainModelContext& context) {
    std::map<std::int32_t, std::int32_t> stored;
    for (const auto& setting : context.fetchSettings(domainRowId)) {
      // stoi stops at the first character that is no digit, so "450vvv..." gives 450.
      stored[setting.key] = std::stoi(setting.value);
    }
    for (const auto& [key, write] : committed) {
      ASSERT_TRUE(stored.count(key)) << key;
      // The child may have committed one more write that it could not report.
      EXPECT_GE(stored[key], write) << key;
    }
  });
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storeFile_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  // Asks SQLite itself, over a connection apart from the model; a sound file gives the single row
  // "ok".
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  // The statement has to go first, since sqlite3_close refuses to close a connection that still
  // has one.
  sqlite3_finalize(check);
  sqlite3_close(db);
}

}  // namespace
}  // namespace vx::platform
