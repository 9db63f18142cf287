#include "records/postgres_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/record_store.h"
#include "store_fixture.h"

namespace trainradio::records::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(PostgresSessionTest, AConnectionStringWithAPasswordIsRefusedWithoutShowingIt) {
  for (const char* connection : {"postgresql://rec:s3cr3t@db.example/records", "host=db dbname=r password=s3cr3t",
                                 "postgresql:///records?password=s3cr3t"}) {
    SCOPED_TRACE(connection);
    EXPECT_TRUE(PostgresSession::HoldsPassword(connection));
    PostgresSession session(connection);
    const StoreStatus status = session.Open();
    EXPECT_EQ(status.error, StoreError::kUnavailable);
    EXPECT_THAT(status.message, HasSubstr(".pgpass"));
    EXPECT_THAT(status.message, Not(HasSubstr("s3cr3t")));
    EXPECT_THAT(session.Describe(), Not(HasSubstr("s3cr3t")));
  }
  EXPECT_FALSE(PostgresSession::HoldsPassword("postgresql://rec@db.example/records"));
}

TEST(PostgresSessionTest, AServerThatIsNotThereIsReportedAndNothingIsRecorded) {
  std::string dir = "/tmp/trainradio-nopg-XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  StoreConfig config;
  config.database = "host=" + dir + " dbname=records user=nobody";
  auto store = MakeRecordStore(config);
  CodeClaim claim;
  claim.year = "08";
  claim.batch = "1";
  claim.sequence = 1;
  const ClaimResult r = store->Claim(claim);
  EXPECT_EQ(r.status.error, StoreError::kUnavailable);
  EXPECT_THAT(r.status.message, HasSubstr("无法连接记录数据库"));
  EXPECT_THAT(r.status.message, HasSubstr(dir));
  ::rmdir(dir.c_str());
}

TEST(PostgresSessionTest, UnreadableConnectionStringsAreReported) {
  PostgresSession bad("postgresql://[broken");
  const StoreStatus status = bad.Open();
  EXPECT_EQ(status.error, StoreError::kUnavailable);
  EXPECT_THAT(status.message, HasSubstr("连接串"));
}

class PostgresConnectionTest : public StoreTest {};

TEST_P(PostgresConnectionTest, ALostConnectionFailsOneActionAndTheNextOneReconnects) {
  auto store = Store();
  ASSERT_TRUE(store->Claim(Claim("08", "1", 1)).status.ok());
  ASSERT_TRUE(server_->DropConnections(database_)) << server_->error();
  const ClaimResult lost = store->Claim(Claim("08", "1", 2));
  EXPECT_EQ(lost.status.error, StoreError::kConnectionLost) << lost.status.message;
  EXPECT_THAT(lost.status.message, HasSubstr("连接中断"));
  const ClaimResult next = store->Claim(Claim("08", "1", 3));
  EXPECT_TRUE(next.status.ok()) << next.status.message;
  std::vector<std::string> codes;
  for (const auto& e : Journal(*store)) codes.push_back(e.machineCode);
  EXPECT_THAT(codes, ::testing::ElementsAre("0810001", "0810003"));
}

INSTANTIATE_TEST_SUITE_P(Server, PostgresConnectionTest, ::testing::Values(Backend::kPostgres), BackendName);

}  // namespace
}  // namespace trainradio::records::testing
