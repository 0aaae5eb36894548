#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Backend/Handlers/HandlerTimings.h"
#include "Backend/Handlers/StelvoServiceProvider.h"
#include "Backend/Service/ProcessMode.h"
#include "Backend/Service/Service.h"
#include "Platform/FileProviderError.h"
#include "tests/Backend/Handlers/DispatchServer.h"
#include "tests/Backend/Service/LoginRoadFixture.h"
#include "tests/Common/Utilities/TestEnvironment.h"
#include "tests/fixtures/FakeServerClient.h"

namespace vx {
namespace {

using testing::FakeReply;
using testing::FakeVaultrixAccount;
using testing::FakeVaultrixServer;
using testing::Fault;
using Account = FakeVaultrixAccount;

constexpr std::uint32_t alwaysEnabled = 1;

// Start on the in-process dispatch server, against the fake account.
class StartHandlerTest : public testing::LoginRoadFixture {
 protected:
  void SetUp() override {
    LoginRoadFixture::SetUp();
    handlerTimings().startBackgroundWork = [this](const Domain& domain) {
      const std::lock_guard<std::mutex> lock(backgroundMutex_);
      backgroundStarts_.push_back(domain.name());
    };
  }
  void TearDown() override {
    server_.stop();
    waitForTasks();
    handlerTimings() = HandlerTimings::defaults();
    LoginRoadFixture::TearDown();
  }
  std::vector<std::string> backgroundStarts() {
    const std::lock_guard<std::mutex> lock(backgroundMutex_);
    return backgroundStarts_;
  }

  // A domain as AddDomain and SetSettings leave it: new, with the profile,
  // the server and the password only.
  Domain freshDomain(const std::string& name = "app#0") {
    const Domain domain = addDomain(name);
    save(domain, {{Setting::PROFILENAME, "alice"},
                  {Setting::SERVERURL, account.server.baseURL()},
                  {Setting::PASSWORD, "pw-1"}});
    return domain;
  }
  StartResult start(const Domain& domain, bool loginOnly = false) {
    StartParams request;
    *request.mutable_domain() = domain;
    request.set_loginonly(loginOnly);
    return startWith(request);
  }
  StartResult startWith(const StartParams& request, grpc::Status* status = nullptr) {
    grpc::ClientContext context;
    StartResult reply;
    const grpc::Status answer = server_.stub()->Start(&context, request, &reply);
    if (status != nullptr) {
      *status = answer;
    } else {
      EXPECT_TRUE(answer.ok()) << answer.error_message();
    }
    return reply;
  }
  bool isNew(const Domain& domain) {
    return step([id = domain.id()](platform::DomainModelContext& context) {
      return Service::domainIsNew(id, context);
    });
  }
  std::optional<platform::FileProviderDomain> providerDomain(const Domain& domain) {
    return Service::findFileProviderDomain(registry_->getDomains(), domain);
  }

  FakeVaultrixServer server;
  FakeVaultrixAccount account{server};
  test::DispatchServer server_;
  std::mutex backgroundMutex_;
  std::vector<std::string> backgroundStarts_;
};

TEST_F(StartHandlerTest, FirstStartLogsInStoresTheAccountSettingsAndMounts) {
  const Domain domain = freshDomain();
  const StartResult result = start(domain);
  EXPECT_EQ(result.status(), OK);
  EXPECT_EQ(result.message(), "");

  const auto settings = settingsOf(domain);
  const std::string host = server.baseURL().substr(std::string("https://").size());
  EXPECT_EQ(settings.at(Setting::DOMAIN_DISPLAY_NAME), "alice@" + host);
  EXPECT_FALSE(settings.at(Setting::RMCID).empty());
  EXPECT_EQ(settings.count(Setting::TEAM_FOLDER_ACCOUNT), 1u);
  EXPECT_EQ(settings.count(Setting::INIT_SYNC_ANCHOR), 1u);
  EXPECT_FALSE(isNew(domain));
  EXPECT_EQ(server.requestCount(Account::loginPath), 1u);
  EXPECT_EQ(server.requestCount(Account::registrationPath), 0u) << "only single sign-on registers";
  const auto mounted = providerDomain(domain);
  ASSERT_TRUE(mounted);
  EXPECT_EQ(mounted->displayName, "alice@" + host);
  EXPECT_EQ(mounted->testingModes, alwaysEnabled);

  // Known and mounted: nothing is added again and no anchor is fetched.
  const auto anchorsAsked = server.requestCount(Account::syncFoldersPath);
  EXPECT_EQ(start(domain).status(), OK);
  EXPECT_EQ(server.requestCount(Account::syncFoldersPath), anchorsAsked);
  EXPECT_TRUE(registry_->removals().empty());
  EXPECT_EQ(backgroundStarts(), (std::vector<std::string>{domain.name(), domain.name()}))
      << "the background work starts again";
}

TEST_F(StartHandlerTest, TestModeMarksTheDisplayNameAndInteractiveSchedulingOnlyThere) {
  for (const bool testMode : {false, true}) {
    setTestMode(testMode);
    const Domain domain = freshDomain(testMode ? "app#1" : "app#0");
    StartParams request;
    *request.mutable_domain() = domain;
    request.set_interactivescheduling(true);
    EXPECT_EQ(startWith(request).status(), OK);
    EXPECT_EQ(providerDomain(domain)->testingModes, testMode ? 3u : alwaysEnabled);
    EXPECT_EQ(
        settingOf(domain, Setting::DOMAIN_DISPLAY_NAME).value().find("@#") != std::string::npos,
        testMode);
  }
}

TEST_F(StartHandlerTest, RefusedLoginPassesItsStatusOnAndMountsNothing) {
  account.loginReply(FakeReply::xml(
      testing::commandReply("0", "Invalid Username or Password. Password is Case Sensitive."),
      400));
  const Domain domain = freshDomain();
  const StartResult result = start(domain);
  EXPECT_EQ(result.status(), LOGIN_INVALID_USERNAME_PASSWORD);
  EXPECT_FALSE(result.message().empty());
  EXPECT_TRUE(isNew(domain));
  EXPECT_FALSE(providerDomain(domain));
  EXPECT_TRUE(settingOf(domain, Setting::RMCID)) << "what was stored before the login stays";
}

TEST_F(StartHandlerTest, FailedAnchorAnswersSyncStartupFailedAndKeepsTheDomainNew) {
  const Domain domain = freshDomain();
  server.failNext(Account::syncFoldersPath, Fault::withStatus(403), 10);
  const StartResult result = start(domain);
  EXPECT_EQ(result.status(), SYNC_STARTUP_FAILED);
  EXPECT_TRUE(result.message().starts_with("Getting inital sync anchor failed: "))
      << result.message();
  EXPECT_EQ(log_.linesStartingWith("Getting inital sync anchor failed: "),
            std::vector<std::string>{result.message()});
  EXPECT_TRUE(isNew(domain));
  EXPECT_FALSE(providerDomain(domain));
}

// The reply's message is the failure's plain description, as a failed call
// would carry it: for a server error its case and values, not its wording.
TEST_F(StartHandlerTest, FailedAnchorNamesTheServerErrorAsAFailedCallWould) {
  const Domain domain = freshDomain();
  server.reply(Account::syncFoldersPath, testing::commandReply("0", "Some refusal"));
  const StartResult result = start(domain);
  EXPECT_EQ(result.status(), SYNC_STARTUP_FAILED);
  EXPECT_TRUE(result.message().starts_with(
      "Getting inital sync anchor failed: OtherError(desc: \"Failed getting syncable directories."))
      << result.message();
  EXPECT_EQ(log_.linesStartingWith("Getting inital sync anchor failed: "),
            std::vector<std::string>{result.message()});
}

TEST_F(StartHandlerTest, LoginOnlyClearsNewWithoutMounting) {
  const Domain domain = freshDomain();
  EXPECT_EQ(start(domain, true).status(), OK);
  EXPECT_FALSE(isNew(domain));
  EXPECT_FALSE(providerDomain(domain));
  EXPECT_TRUE(backgroundStarts().empty());
}

TEST_F(StartHandlerTest, AFreshRecordsLeftoverProviderDomainGoesFirst) {
  const Domain domain = freshDomain();
  platform::FileProviderDomain leftover;
  leftover.identifier = domain.name();
  leftover.displayName = "old";
  registry_->addDomain(leftover);
  EXPECT_EQ(start(domain).status(), OK);
  ASSERT_EQ(registry_->removals().size(), 1u);
  EXPECT_EQ(registry_->removals()[0].identifier, domain.name());
  EXPECT_NE(providerDomain(domain)->displayName, "old");
  EXPECT_EQ(log_.count("Deleting old domain with same name"), 1u);
}

TEST_F(StartHandlerTest, AFailingFirstAddIsRetriedWithoutTheAlwaysEnabledMode) {
  const Domain domain = freshDomain();
  registry_->queueAddFailures({platform::FileProviderError(-1, "add refused")});
  EXPECT_EQ(start(domain).status(), OK);
  EXPECT_EQ(providerDomain(domain)->testingModes, 0u);

  const Domain second = freshDomain("app#1");
  registry_->queueAddFailures({platform::FileProviderError(-1, "add refused"),
                               platform::FileProviderError(-1, "add refused")});
  grpc::Status status;
  StartParams request;
  *request.mutable_domain() = second;
  startWith(request, &status);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(log_.count("Error adding domain app#1: "), 1u);
}

TEST_F(StartHandlerTest, RefusalsBeforeTheLoginFailTheCall) {
  struct Row {
    const char* name;
    std::function<StartParams()> request;
    const char* message;
  };
  const Domain noProfile = addDomain("app#5");
  save(noProfile, {{Setting::SERVERURL, "https://127.0.0.1:1"}});
  const Row rows[] = {{"NoDomain", [] { return StartParams(); }, "Cannot unwrap domain object id"},
                      {"NoProfileName",
                       [&] {
                         StartParams request;
                         *request.mutable_domain() = noProfile;
                         return request;
                       },
                       "Profile name not set"}};
  for (const Row& row : rows) {
    grpc::Status status;
    startWith(row.request(), &status);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL) << row.name;
    EXPECT_EQ(status.error_message(), row.message) << row.name;
  }
  EXPECT_EQ(server.requestCount(Account::loginPath), 0u);
  EXPECT_EQ(log_.count("Error adding domain"), 0u) << "the display name step writes no such line";
}

// A name whose part after "#" is no plain file name would point the record
// files outside the container: the call fails, nothing there is touched.
TEST_F(StartHandlerTest, ANameThatWouldLeaveTheContainerFailsBeforeAnyFileIsDeleted) {
  const auto outside = container_.parent_path() / (container_.filename().string() + "-beside");
  std::filesystem::create_directories(outside);
  const auto sentinel = outside / "keep";
  { std::ofstream(sentinel) << "x"; }
  // Were it followed, the name would reach only this folder beside the container.
  const Domain domain = freshDomain("app#../" + outside.filename().string());
  grpc::Status status;
  StartParams request;
  *request.mutable_domain() = domain;
  startWith(request, &status);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(status.error_message().find("not a domain counter"), std::string::npos)
      << status.error_message();
  EXPECT_TRUE(std::filesystem::exists(sentinel));
  EXPECT_FALSE(providerDomain(domain));
  std::filesystem::remove_all(outside);
}

// The prompts of a login reach the event stream, and the client's answers
// through the other methods let the login go on.
TEST_F(StartHandlerTest, TwoFactorPromptIsAnsweredThroughSelect2FAMethodAndTheCode) {
  account.loginReply(FakeReply::xml(testing::commandReply("3", "2fa_email_first")));
  const Domain domain = freshDomain();
  grpc::ClientContext eventsContext;
  GetEventParams eventRequest;
  *eventRequest.mutable_domain() = domain;
  auto events = server_.stub()->GetEvent(&eventsContext, eventRequest);
  auto started = std::async(std::launch::async, [&] { return start(domain); });

  SingleUiEvent asked;
  ASSERT_TRUE(events->Read(&asked));
  EXPECT_EQ(asked.eventtype(), SingleUiEvent::SHOW_2FA_WINDOW);
  EXPECT_EQ(asked.token2fa(), "2fa_email_first");
  EXPECT_EQ(asked.method2fa(), SingleUiEvent::METHODS_FOR_2FA_EMAIL);
  EXPECT_EQ(asked.importance(), SingleUiEvent::IMPORTANCE_SYSTEM);
  ASSERT_EQ(asked.areas_size(), 1);
  EXPECT_EQ(asked.areas(0), SingleUiEvent::AREA_GENERAL);

  server.reply("/core/send2faotp", testing::commandReply("1", "2fa_email_second"));
  Select2FAMethodParams select;
  *select.mutable_domain() = domain;
  select.set_method(SingleUiEvent::METHODS_FOR_2FA_EMAIL);
  Select2FAMethodResult selected;
  grpc::ClientContext selectContext;
  ASSERT_TRUE(server_.stub()->Select2FAMethod(&selectContext, select, &selected).ok());
  EXPECT_EQ(selected.status(), OK);
  EXPECT_EQ(selected.message(), "");
  EXPECT_EQ(server.requestsTo("/core/send2faotp").at(0).formValue("token"), "2fa_email_first");

  SetSettingsParams code;
  *code.mutable_domain() = domain;
  Setting* entered = code.add_settings();
  entered->set_key(Setting::CODE_2FA);
  entered->set_value("123456");
  EmptyResult empty;
  grpc::ClientContext codeContext;
  ASSERT_TRUE(server_.stub()->SetSettings(&codeContext, code, &empty).ok());

  const StartResult result = started.get();
  EXPECT_EQ(result.status(), OK) << result.message();
  const auto secondSteps = server.requestsTo(Account::twoFactorPath);
  ASSERT_EQ(secondSteps.size(), 1u);
  EXPECT_EQ(secondSteps[0].formValue("token"), "2fa_email_second");
  EXPECT_EQ(secondSteps[0].formValue("code"), "123456");
  eventsContext.TryCancel();
  while (events->Read(&asked)) {
  }
  events->Finish();
}

TEST_F(StartHandlerTest, SingleSignOnReloginGoesOnWithTheCookiesTheClientHandsIn) {
  const Domain domain = accountDomain(account, Setting::SingleSignOn,
                                      {{Setting::COOKIES, Account::cookiesValue(3, "expired")}});
  grpc::ClientContext eventsContext;
  GetEventParams eventRequest;
  *eventRequest.mutable_domain() = domain;
  auto events = server_.stub()->GetEvent(&eventsContext, eventRequest);
  auto reauthenticated = std::async(std::launch::async, [&] {
    ReauthenticateParams request;
    *request.mutable_domain() = domain;
    request.set_cookiegeneration(3);
    ReauthenticateResult reply;
    grpc::ClientContext context;
    EXPECT_TRUE(server_.stub()->Reauthenticate(&context, request, &reply).ok());
    return reply;
  });

  SingleUiEvent asked;
  ASSERT_TRUE(events->Read(&asked));
  EXPECT_EQ(asked.eventtype(), SingleUiEvent::SSO_RELOGIN_REQUIRED);

  SetCookiesFromHTTPHeadersParams cookies;
  *cookies.mutable_domain() = domain;
  cookies.set_url(server.baseURL() + "/");
  HTTPHeader* header = cookies.add_headers();
  header->set_key("Set-Cookie");
  header->set_value(std::string(Account::cookieName) + "=s0; Path=/");
  SetCookiesFromHTTPHeadersResult stored;
  grpc::ClientContext cookiesContext;
  ASSERT_TRUE(server_.stub()->SetCookiesFromHTTPHeaders(&cookiesContext, cookies, &stored).ok());

  const ReauthenticateResult result = reauthenticated.get();
  EXPECT_EQ(result.status(), OK);
  EXPECT_EQ(result.message(), "");
  EXPECT_GE(storedGeneration(domain), 4);
  const auto registrations = server.requestsTo(Account::registrationPath);
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(Account::sessionOf(registrations[0]), "s0") << "later requests carry the cookies";
  eventsContext.TryCancel();
  while (events->Read(&asked)) {
  }
  events->Finish();
}

TEST_F(StartHandlerTest, TwoStartsOfOneDomainLogInOneAfterTheOther) {
  const Domain domain = freshDomain();
  auto first = std::async(std::launch::async, [&] { return start(domain).status(); });
  auto second = std::async(std::launch::async, [&] { return start(domain).status(); });
  EXPECT_EQ(first.get(), OK);
  EXPECT_EQ(second.get(), OK);
  EXPECT_EQ(server.peakConcurrency(Account::loginPath), 1);
}

// A Start held in its remote-management pass goes on to mount, where the domain list
// finds no provider once, so the Start waits a second in the middle of mounting; a
// removal runs then. Nothing of the domain may stay once the removal has answered:
// neither the record nor a File Provider domain of its name.
TEST_F(StartHandlerTest, ARemovalDuringTheMountLeavesNothingMounted) {
  const Domain domain = freshDomain();
  const std::string commandsPath = "/core/getrmccommands";
  server.failNext(commandsPath, Fault::hang());
  auto starting = std::async(std::launch::async, [&] { return start(domain).status(); });
  ASSERT_TRUE(test::eventually([&] { return server.requestCount(commandsPath) > 0; }));

  registry_->queueDomainListFailures(
      {platform::FileProviderError(platform::FileProviderError::providerNotFound, "not found")});
  const auto listed = registry_->domainListRequests();
  server.releaseHangs();
  ASSERT_TRUE(test::eventually([&] { return registry_->domainListRequests() > listed; }));

  RemoveDomainParams removal;
  *removal.mutable_domain() = domain;
  grpc::ClientContext context;
  EmptyResult reply;
  const grpc::Status removed = server_.stub()->RemoveDomain(&context, removal, &reply);
  ASSERT_TRUE(removed.ok()) << removed.error_message();
  EXPECT_EQ(starting.get(), OK) << "the Start mounted before the removal went on";

  EXPECT_FALSE(providerDomain(domain)) << "the removed domain stayed mounted";
  const auto records =
      step([](platform::DomainModelContext& context) { return context.fetchDomains(); });
  EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace vx
